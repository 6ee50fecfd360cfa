/*
 * Sets up the live progress lines of a bench and, separately, lays out the result table told after
 * it. The constructor only hands its arguments and the bar width on to ProgressDisplay. BenchTable
 * first turns each row into text cells, then measures the widest cell of each column, then pads to
 * those widths; the heading is a row like the others, so it takes part in the measuring.
 */
#include "cli/terminal/BenchDisplay.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace selkin {
namespace {

// A bench line is the port's name, the phase text, the percentage and a bar:
// a shorter bar than a single radio's, so that a line fits 80 columns with a
// name of up to 20 characters.
constexpr int kBarWidth = 12;

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Without a newline, find gives npos and substr returns the whole text.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

}  // namespace

BenchDisplay::BenchDisplay(std::ostream& out, bool terminal, std::ostream& err,
                           std::vector<std::string> portNames, TerminalTraits traits)
    : output_(out, terminal, err, std::move(portNames), kBarWidth, std::move(traits)) {}

std::string BenchTable(const std::vector<BenchRow>& rows) {
  struct Cells {
    std::string port, outcome, code, time, where;
  };
  std::vector<Cells> table{{"Port", "Outcome", "Code", "Time", "Where"}};
  for (const BenchRow& row : rows) {
    Cells cells{row.port, FirstLine(row.outcome), "-", "-", row.where};
    if (row.result) {
      char code[32];
      // A 5 reads "0x05 (5)". The cast shows a negative code's bits: -1 gives "0xFFFFFFFF (-1)",
      // which fits the 32 bytes.
      std::snprintf(code, sizeof code, "0x%02X (%d)", static_cast<unsigned>(*row.result),
                    *row.result);
      cells.code = code;
    }
    if (row.seconds) {
      char time[32];
      std::snprintf(time, sizeof time, "%.1f s", *row.seconds);
      cells.time = time;
    }
    table.push_back(std::move(cells));
  }
  std::size_t portWidth = 0, outcomeWidth = 0, codeWidth = 0, timeWidth = 0;
  for (const Cells& c : table) {
    portWidth = std::max(portWidth, c.port.size());
    outcomeWidth = std::max(outcomeWidth, c.outcome.size());
    codeWidth = std::max(codeWidth, c.code.size());
    timeWidth = std::max(timeWidth, c.time.size());
  }
  std::string text;
  for (const Cells& c : table) {
    // The last column is not padded. Where it is empty, the line would end in the blanks before
    // it, which the loop below removes.
    std::string line = Padded(c.port, portWidth) + "  " + Padded(c.outcome, outcomeWidth) + "  " +
                       Padded(c.code, codeWidth) + "  " + Padded(c.time, timeWidth) + "  " +
                       c.where;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + '\n';
  }
  return text;
}

}  // namespace selkin
