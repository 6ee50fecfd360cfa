#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/process/OutputPatience.h"
#include "cli/terminal/ProgressDisplay.h"
#include "cli/terminal/ProgressLine.h"
#include "cli/terminal/TerminalTraits.h"

namespace selkin {

// The progress of several radios updated at once. On a terminal each port has
// one line, and the lines are redrawn in place on every tick, fitted to the
// terminal's width (a long port name shortened in its middle); a note goes
// above them. Elsewhere (a pipe, a log file), or on a terminal too narrow for a
// line per port, each port's phase gets one line when a tick first shows it,
// and every line starts with the port's name. Any thread may call; nothing
// waits for the output (ProgressDisplay writes).
class BenchDisplay {
 public:
  BenchDisplay(std::ostream& out, bool terminal, std::ostream& err,
               std::vector<std::string> portNames, TerminalTraits traits = {});

  void Show(std::size_t port, const ProgressSnapshot& snapshot) { output_.Show(port, snapshot); }
  // A line about one port, or about the whole run.
  void Note(std::size_t port, const std::string& text) { output_.Note(port, text); }
  void Note(const std::string& text) { output_.Note(text); }
  // The port's update has ended: its line says `text` from now on.
  void Ended(std::size_t port, const std::string& text) { output_.Ended(port, text); }
  // As ProgressDisplay::Finish.
  bool Finish(const OutputPatience& patience, std::optional<std::chrono::milliseconds> limit) {
    return output_.Finish(patience, limit);
  }

 private:
  ProgressDisplay output_;
};

// One row of the table told after a bench of radios.
struct BenchRow {
  std::string port;
  std::string outcome;            // the window's words
  std::optional<int> result;      // the result code; empty when no update ran
  std::optional<double> seconds;  // empty when no update ran
  std::string where;              // where a failed one failed; "" when not known
};

// The table: a heading and one row per port, in the order given, columns
// aligned.
std::string BenchTable(const std::vector<BenchRow>& rows);

}  // namespace selkin
