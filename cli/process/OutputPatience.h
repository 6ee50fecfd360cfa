#pragma once

#include <chrono>
#include <optional>

#include "serial/WakeSignal.h"

namespace selkin {

// How long the end of a run waits for its output to be written: the progress,
// the trace, the outcome. Without a stop each wait lasts as long as its output
// takes. Once `stop` is raised (Ctrl-C, SIGTERM, SIGHUP: before a wait or
// during it) a wait lasts at most `grace` more: a terminal after Ctrl-S or a
// pipe nobody reads must not keep a program that was told to stop from
// ending, and an output that goes is written well within it. `stop` is only
// looked at, never cleared, so a stop that came at any moment is still seen.
class OutputPatience {
 public:
  // Only the limits given to each wait end it.
  OutputPatience() = default;
  OutputPatience(const WakeSignal& stop, std::chrono::milliseconds grace)
      : stop_(&stop), grace_(grace) {}

  // Sleeps until `written` is raised (true), or until `limit` has passed or
  // the grace after a stop is over (false).
  bool Wait(const WakeSignal& written, std::optional<std::chrono::milliseconds> limit) const;

 private:
  const WakeSignal* stop_ = nullptr;
  std::chrono::milliseconds grace_{0};
};

}  // namespace selkin
