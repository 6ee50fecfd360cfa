/*
 * Writes progress to a stream, either as one terminal line redrawn in place or as a line per
 * phase. Public methods take the mutex themselves; CloseLineLocked relies on its caller holding
 * it, since a std::mutex must not be locked twice by one thread.
 */
#include "cli/ProgressDisplay.h"

namespace selkin {

void ProgressDisplay::Show(const ProgressSnapshot& snapshot) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (finished_) return;
  if (terminal_) {
    const std::string line = RenderProgressLine(snapshot);
    if (line.empty()) return;
    out_ << '\r' << line << std::flush;
    // No newline has gone out yet, so Note and Finish must end this line first.
    lineOpen_ = true;
    return;
  }
  // The window keeps what it shows while the maximum is 0; so does the log.
  if (snapshot.maximum == 0) return;
  if (anyPhaseShown_ && snapshot.phase == lastPhase_) return;
  anyPhaseShown_ = true;
  lastPhase_ = snapshot.phase;
  const char* text = PhaseCaption(snapshot.phase);
  if (*text != '\0') out_ << text << '\n' << std::flush;
}

void ProgressDisplay::Note(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  CloseLineLocked();
  out_ << text << '\n' << std::flush;
}

void ProgressDisplay::Finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  CloseLineLocked();
  finished_ = true;
}

void ProgressDisplay::CloseLineLocked() {
  if (!lineOpen_) return;
  out_ << '\n' << std::flush;
  lineOpen_ = false;
}

}  // namespace selkin
