#pragma once

#include <cstdint>

namespace selkin {

// What the window says about an update's result code. Scanned from the first
// row; the row with code -1 ends the table and carries the text for every code
// that no other row holds.
struct ResultMessage {
  std::int32_t code;
  const char* text;
};

inline constexpr int kResultMessageRows = 24;
extern const ResultMessage g_resultMessages[kResultMessageRows];

// The text of the first row whose code equals `code` (all 32 bits), or of the end row.
const char* ResultMessageFor(std::int32_t code);

}  // namespace selkin
