#include "words/ProgressFigures.h"

#include <cstdio>

namespace selkin {

std::uint32_t ProgressPercent(std::uint32_t position, std::uint32_t maximum) {
  const std::uint32_t percent = position * 100u / maximum;
  return percent > 100u ? 100u : percent;
}

std::string PercentText(std::uint32_t percent) {
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", static_cast<int>(percent));
  return text;
}

}  // namespace selkin
