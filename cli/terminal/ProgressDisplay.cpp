#include "cli/terminal/ProgressDisplay.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "words/PhaseTexts.h"

namespace selkin {

ProgressDisplay::ProgressDisplay(std::ostream& out, bool terminal, std::ostream& err)
    : terminal_(terminal),
      channel_(std::make_shared<Channel>(out, err)),
      writer_([channel = channel_] { Write(channel); }) {}

ProgressDisplay::~ProgressDisplay() {
  Finish();
}

void ProgressDisplay::Show(const ProgressSnapshot& snapshot) {
  std::lock_guard lock(channel_->mutex);
  if (finished_) return;
  if (terminal_) {
    const std::string line = RenderProgressLine(snapshot);
    if (line.empty()) return;
    QueueLocked('\r' + line, true);
    lineOpen_ = true;
    return;
  }
  // The window keeps what it shows while the maximum is 0; so does the log.
  if (snapshot.maximum == 0) return;
  if (anyPhaseShown_ && snapshot.phase == lastPhase_) return;
  anyPhaseShown_ = true;
  lastPhase_ = snapshot.phase;
  const char* text = PhaseTextFor(snapshot.phase);
  if (*text != '\0') QueueLocked(std::string(text) + '\n', false);
}

void ProgressDisplay::Note(const std::string& text) {
  std::lock_guard lock(channel_->mutex);
  CloseLineLocked();
  QueueLocked(text + '\n', false);
}

void ProgressDisplay::Redraw(std::string text, bool replaceable) {
  std::lock_guard lock(channel_->mutex);
  if (finished_) return;
  QueueLocked(std::move(text), replaceable);
}

bool ProgressDisplay::Finish(const OutputPatience& patience,
                             std::optional<std::chrono::milliseconds> limit) {
  if (!writer_.joinable()) return true;
  {
    std::lock_guard lock(channel_->mutex);
    CloseLineLocked();
    finished_ = true;
    // The writer writes what is queued, then stops.
    channel_->stopping = true;
    channel_->changed.notify_all();
  }
  if (patience.Wait(channel_->done, limit)) {
    writer_.join();
    return true;
  }
  writer_.detach();
  return false;
}

bool ProgressDisplay::Finish(std::optional<std::chrono::milliseconds> limit) {
  OutputPatience patience;
  return Finish(patience, limit);
}

void ProgressDisplay::QueueLocked(std::string text, bool redraw) {
  Channel& c = *channel_;
  if (redraw && c.lastIsRedraw && !c.queue.empty()) {
    c.queue.back() = std::move(text);
  } else {
    c.queue.push_back(std::move(text));
  }
  c.lastIsRedraw = redraw;
  c.changed.notify_all();
}

void ProgressDisplay::CloseLineLocked() {
  if (!lineOpen_) return;
  QueueLocked("\n", false);
  lineOpen_ = false;
}

void ProgressDisplay::Write(const std::shared_ptr<Channel>& channel) {
  Channel& c = *channel;
  bool reported = false;
  std::unique_lock lock(c.mutex);
  for (;;) {
    c.changed.wait(lock, [&] { return !c.queue.empty() || c.stopping; });
    if (c.queue.empty()) break;  // stopping, and everything is written
    std::string text;
    for (const std::string& piece : c.queue) text += piece;
    c.queue.clear();
    c.lastIsRedraw = false;
    lock.unlock();

    errno = 0;
    c.out << text << std::flush;
    if (!c.out) {
      const int error = errno;
      c.out.clear();  // the next piece is tried afresh
      if (!reported) {
        reported = true;
        c.err << "selkin-flash: the progress cannot be written"
              << (error != 0 ? std::string(": ") + std::strerror(error) : std::string())
              << "; the update goes on\n"
              << std::flush;
      }
    }

    lock.lock();
  }
  lock.unlock();
  c.done.Notify();
}

}  // namespace selkin
