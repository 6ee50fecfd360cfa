#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "cli/process/OutputPatience.h"
#include "cli/terminal/ProgressLine.h"
#include "serial/WakeSignal.h"

namespace selkin {

// Shows the engine's progress on each TIMER_PROGRESS tick. On a terminal one
// line is redrawn in place; elsewhere (a pipe, a log file) each phase gets one
// line when a tick first shows it, so logs stay short.
//
// Ticks arrive on the notification thread, which also delivers the read
// deadlines, and notes come from the thread that turns Ctrl-C into a cancel:
// neither may ever wait for the output. A thread of the display's own writes;
// Show and Note only queue. While the output is stopped (a terminal after
// Ctrl-S, a full pipe) redraws are coalesced into the newest one. An output
// that fails (a full disk, a closed pipe) is reported once on `err`; progress
// goes on being dropped without a word.
class ProgressDisplay {
 public:
  ProgressDisplay(std::ostream& out, bool terminal, std::ostream& err);
  // Finishes if Finish was not called.
  ~ProgressDisplay();

  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  void Show(const ProgressSnapshot& snapshot);
  // A line of its own between progress lines (e.g. that a cancel is under way).
  void Note(const std::string& text);
  // Text the caller drew itself (several radios' lines at once). While the
  // output is stopped a `replaceable` one gives way to the next redraw.
  void Redraw(std::string text, bool replaceable);
  // Ends the progress output before the outcome is told; later ticks are
  // ignored. Waits until everything queued is written, with a `limit` no longer
  // than that, and as long as `patience` allows: an output that stays stopped
  // must not hold back an outcome told on the error stream, nor the exit. True
  // when everything was written; false leaves the writer behind, stuck in its
  // write, and `out` must then not be written again (the streams must live on
  // until the process ends, as the standard ones do).
  bool Finish(const OutputPatience& patience, std::optional<std::chrono::milliseconds> limit);
  bool Finish(std::optional<std::chrono::milliseconds> limit = std::nullopt);

 private:
  // What the writer thread shares with the display; the writer keeps it alive
  // when it is left behind.
  struct Channel {
    Channel(std::ostream& o, std::ostream& e) : out(o), err(e) {}
    std::ostream& out;
    std::ostream& err;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> queue;
    bool lastIsRedraw = false;  // the newest entry may be replaced by a newer redraw
    bool stopping = false;
    WakeSignal done;  // raised by the writer once everything is written and it has stopped
  };
  static void Write(const std::shared_ptr<Channel>& channel);

  void QueueLocked(std::string text, bool redraw);
  void CloseLineLocked();

  const bool terminal_;
  std::shared_ptr<Channel> channel_;
  // Guarded by channel_->mutex.
  bool lineOpen_ = false;
  bool finished_ = false;
  bool anyPhaseShown_ = false;
  std::int16_t lastPhase_ = 0;
  std::thread writer_;  // last: starts once everything above exists
};

}  // namespace selkin
