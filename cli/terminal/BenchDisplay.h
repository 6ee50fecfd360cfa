#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/process/OutputPatience.h"
#include "cli/terminal/ProgressDisplay.h"
#include "cli/terminal/ProgressLine.h"

namespace selkin {

// The progress of several radios updated at once. On a terminal each port has
// one line, and the lines are redrawn in place on every tick; a note goes
// above them. Elsewhere (a pipe, a log file) each port's phase gets one line
// when a tick first shows it, and every line starts with the port's name.
// Any thread may call; nothing waits for the output (ProgressDisplay writes).
class BenchDisplay {
 public:
  BenchDisplay(std::ostream& out, bool terminal, std::ostream& err,
               std::vector<std::string> portNames);

  void Show(std::size_t port, const ProgressSnapshot& snapshot);
  // A line about one port, or about the whole run.
  void Note(std::size_t port, const std::string& text);
  void Note(const std::string& text);
  // The port's update has ended: its line says `text` from now on.
  void Ended(std::size_t port, const std::string& text);
  // As ProgressDisplay::Finish, after the last redraw.
  bool Finish(const OutputPatience& patience, std::optional<std::chrono::milliseconds> limit);

 private:
  std::string LineLocked(std::size_t port) const;
  void RedrawLocked(bool replaceable);

  const bool terminal_;
  std::mutex mutex_;
  std::vector<std::string> names_;  // padded to one width
  std::vector<std::optional<ProgressSnapshot>> latest_;
  std::vector<std::string> endings_;
  std::vector<std::optional<std::int16_t>> shownPhase_;
  std::string pendingNotes_;
  bool drawn_ = false;
  bool finished_ = false;
  ProgressDisplay output_;  // last: its writer starts once everything above exists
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
