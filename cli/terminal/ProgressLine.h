#pragma once

#include <cstdint>
#include <string>

namespace selkin {

// One snapshot of the engine's progress, as GetProgress hands it out.
struct ProgressSnapshot {
  std::uint32_t position = 0;
  std::uint32_t maximum = 0;
  std::int16_t phase = 0;
  friend bool operator==(const ProgressSnapshot&, const ProgressSnapshot&) = default;
};

// The line drawn on a terminal wide enough for all of it (ProgressBoard fits
// it to a narrower one): phase text, percentage and a bar, always the same
// width. "" when the maximum is 0 (no phase has begun): the window then shows
// nothing new.
std::string RenderProgressLine(const ProgressSnapshot& snapshot);

inline constexpr int kProgressBarWidth = 30;

}  // namespace selkin
