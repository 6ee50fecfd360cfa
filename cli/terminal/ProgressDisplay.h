#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/process/OutputPatience.h"
#include "cli/terminal/ProgressBoard.h"
#include "cli/terminal/ProgressLine.h"
#include "cli/terminal/TerminalTraits.h"
#include "serial/WakeSignal.h"

namespace selkin {

// Shows the engine's progress on each TIMER_PROGRESS tick: of one radio, or a
// line for each radio of a bench. On a terminal the lines are redrawn in
// place, fitted to the terminal's width as it is at each redraw; elsewhere (a
// pipe, a log file), and on a terminal too narrow for a line per radio, each
// phase gets one line when a tick first shows it, so logs stay short. A note
// goes above the redrawn lines, or between the phase lines.
//
// Ticks arrive on the notification thread, which also delivers the read
// deadlines, and notes come from the thread that turns Ctrl-C into a cancel:
// neither may ever wait for the output. A thread of the display's own draws
// and writes; Show, Note and Ended only hand it the news. While the output is
// stopped (a terminal after Ctrl-S, a full pipe) the news piles up, and the
// next drawing shows the newest. An output that fails (a full disk, a closed
// pipe) is reported once on `err`; progress goes on being dropped without a
// word.
class ProgressDisplay {
 public:
  // One radio: its line names no port.
  ProgressDisplay(std::ostream& out, bool terminal, std::ostream& err, TerminalTraits traits = {});
  // A bench: a line for each of `names` (as PrintableText wrote them), in
  // order, with a bar of `barCells`.
  ProgressDisplay(std::ostream& out, bool terminal, std::ostream& err,
                  std::vector<std::string> names, int barCells, TerminalTraits traits = {});
  // Finishes if Finish was not called.
  ~ProgressDisplay();

  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  void Show(const ProgressSnapshot& snapshot) { Show(0, snapshot); }
  void Show(std::size_t row, const ProgressSnapshot& snapshot);
  // A line of its own (e.g. that a cancel is under way), kept above the
  // redrawn lines; with a row, it starts with the row's name.
  void Note(const std::string& text);
  void Note(std::size_t row, const std::string& text);
  // The row's update has ended: its line says the first line of `text` from now on.
  void Ended(std::size_t row, const std::string& text);
  // Ends the progress output before the outcome is told; later news is
  // ignored. Waits until everything is written, with a `limit` no longer
  // than that, and as long as `patience` allows: an output that stays stopped
  // must not hold back an outcome told on the error stream, nor the exit. True
  // when everything was written; false leaves the writer behind, stuck in its
  // write, and `out` must then not be written again (the streams must live on
  // until the process ends, as the standard ones do).
  bool Finish(const OutputPatience& patience, std::optional<std::chrono::milliseconds> limit);
  bool Finish(std::optional<std::chrono::milliseconds> limit = std::nullopt);

 private:
  // A line for the output in order: a note, or what a line per phase writes
  // (which a redrawn row shows instead).
  struct Entry {
    bool note = false;
    std::string text;
  };
  // What the writer thread shares with the display; the writer keeps it alive
  // when it is left behind.
  struct Channel {
    Channel(std::ostream& o, std::ostream& e) : out(o), err(e) {}
    std::ostream& out;
    std::ostream& err;
    bool terminal = false;
    TerminalTraits traits;
    BoardShape shape;
    std::vector<std::string> lineNames;  // how a line per phase names each row
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by `mutex`.
    std::vector<BoardRow> rows;
    std::deque<Entry> entries;
    bool rowsChanged = false;
    bool stopping = false;
    WakeSignal done;  // raised by the writer once everything is written and it has stopped
  };
  static void Write(const std::shared_ptr<Channel>& channel);

  void NoteLocked(std::string text);

  std::shared_ptr<Channel> channel_;
  // Guarded by channel_->mutex.
  std::vector<std::optional<std::int16_t>> loggedPhase_;
  bool finished_ = false;
  std::thread writer_;  // last: starts once everything above exists
};

}  // namespace selkin
