#include "cli/terminal/ProgressLine.h"

#include <cstdio>

#include "words/PhaseTexts.h"
#include "words/ProgressFigures.h"

namespace selkin {
namespace {

// The longest phase text, so that the percentage stays in one column.
constexpr int kPhaseColumnWidth = 37;

}  // namespace

std::string RenderProgressLine(const ProgressSnapshot& snapshot) {
  if (snapshot.maximum == 0) return "";
  const std::uint32_t percent = ProgressPercent(snapshot.position, snapshot.maximum);
  const int filled = static_cast<int>(percent) * kProgressBarWidth / 100;

  char head[80];
  std::snprintf(head, sizeof head, "%-*s %3u%% [", kPhaseColumnWidth, PhaseTextFor(snapshot.phase),
                static_cast<unsigned>(percent));
  std::string line = head;
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kProgressBarWidth - filled), '.');
  line += ']';
  return line;
}

}  // namespace selkin
