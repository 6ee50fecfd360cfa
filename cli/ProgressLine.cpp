#include "cli/ProgressLine.h"

#include <cstdio>

#include "engine/ResultCodes.h"

namespace selkin {
namespace {

struct PhaseTextRow {
  std::int16_t phase;
  const char* text;
};

// Scanned from the first row; the row with id -1 ends the table and gives the
// text for every other id.
constexpr PhaseTextRow kPhaseTexts[] = {
    {PHASE_PREPARE, "Preparing to transfer the firmware..."},
    {PHASE_TRANSFER, "Transferring the firmware..."},
    {PHASE_VERIFY, "Verifying the firmware..."},
    {-1, ""},
};

// The longest phase text, so that the percentage stays in one column.
constexpr int kPhaseColumnWidth = 37;

}  // namespace

const char* PhaseCaption(std::int16_t phase) {
  const PhaseTextRow* row = kPhaseTexts;
  while (row->phase != phase && row->phase != -1) ++row;
  return row->text;
}

std::uint32_t ProgressPercent(std::uint32_t position, std::uint32_t maximum) {
  const std::uint32_t percent = position * 100u / maximum;
  return percent > 100u ? 100u : percent;
}

std::string RenderProgressLine(const ProgressSnapshot& snapshot) {
  if (snapshot.maximum == 0) return "";
  const std::uint32_t percent = ProgressPercent(snapshot.position, snapshot.maximum);
  const int filled = static_cast<int>(percent) * kProgressBarWidth / 100;

  char head[80];
  std::snprintf(head, sizeof head, "%-*s %3u%% [", kPhaseColumnWidth, PhaseCaption(snapshot.phase),
                static_cast<unsigned>(percent));
  std::string line = head;
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kProgressBarWidth - filled), '.');
  line += ']';
  return line;
}

}  // namespace selkin
