#pragma once

#include <cstdint>

namespace selkin {

// The line under the progress bar for each phase of an update. Scanned from the
// first row; the row with id -1 ends the table and has an empty text.
struct PhaseText {
  std::int16_t id;
  char text[50];
};

inline constexpr int kPhaseTextRows = 4;
extern const PhaseText g_phaseTexts[kPhaseTextRows];

// The text of the first row whose id equals `phase`, or the end row's empty text.
const char* PhaseTextFor(std::int16_t phase);

}  // namespace selkin
