#pragma once

#include <cstdint>
#include <string>

namespace selkin {

// One snapshot of the engine's progress, as GetProgress hands it out.
struct ProgressSnapshot {
  std::uint32_t position = 0;
  std::uint32_t maximum = 0;
  std::int16_t phase = 0;
};

// The window's phase words: "" for an id the table does not hold.
const char* PhaseCaption(std::int16_t phase);

// position * 100 / maximum in unsigned 32-bit arithmetic, truncated, capped at
// 100, exactly as the window computes it. Only meaningful for maximum > 0.
std::uint32_t ProgressPercent(std::uint32_t position, std::uint32_t maximum);

// The line drawn on a terminal: phase text, percentage and a bar, always the
// same width so that a carriage return and the next line overwrite it whole.
// "" when the maximum is 0 (no phase has begun): the window then shows nothing new.
std::string RenderProgressLine(const ProgressSnapshot& snapshot);

inline constexpr int kProgressBarWidth = 30;

}  // namespace selkin
