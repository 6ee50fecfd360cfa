#pragma once

#include <mutex>
#include <ostream>
#include <string>

#include "cli/ProgressLine.h"

namespace selkin {

// Shows the engine's progress on each TIMER_PROGRESS tick. On a terminal one
// line is redrawn in place; elsewhere (a pipe, a log file) each phase gets one
// line when a tick first shows it, so logs stay short. Ticks arrive on the
// notification thread while the main thread may add a note, hence the lock.
class ProgressDisplay {
 public:
  ProgressDisplay(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

  void Show(const ProgressSnapshot& snapshot);
  // A line of its own between progress lines (e.g. that a cancel is under way).
  void Note(const std::string& text);
  // Ends the progress output before the outcome is told; later ticks are ignored.
  void Finish();

 private:
  void CloseLineLocked();

  std::ostream& out_;
  const bool terminal_;
  std::mutex mutex_;
  bool lineOpen_ = false;
  bool finished_ = false;
  bool anyPhaseShown_ = false;
  std::int16_t lastPhase_ = 0;
};

}  // namespace selkin
