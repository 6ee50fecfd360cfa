#pragma once

#include <cstdint>
#include <string>

namespace selkin {

// position * 100 / maximum in unsigned 32-bit arithmetic, truncated and capped
// at 100: the position may run past the maximum. Only meaningful for maximum > 0.
std::uint32_t ProgressPercent(std::uint32_t position, std::uint32_t maximum);

// The percentage as the window shows it: "0%" to "100%".
std::string PercentText(std::uint32_t percent);

}  // namespace selkin
