#include "dialog/DialogBoxes.h"

#include <utility>

namespace selkin {

int DialogBoxes::ShowMessageBox(const char* text, const char* caption, unsigned type) {
  Opening();
  const int answer = view_.ShowMessageBox(text, caption, type);
  Closed();
  return answer;
}

void DialogBoxes::ShowAboutBox() {
  Opening();
  view_.ShowAboutBox();
  Closed();
}

void DialogBoxes::Opening() {
  if (showing_++ == 0) focusedBefore_ = view_.FocusedControl();
}

void DialogBoxes::Closed() {
  if (--showing_ == 0 && refocus_) refocus_(focusedBefore_);
  RunWaiting();
}

void DialogBoxes::WhenNoBox(std::function<void()> action) {
  waiting_.push_back(std::move(action));
  RunWaiting();
}

void DialogBoxes::RunWaiting() {
  // An action may show a box of its own; what still waits then runs once that
  // box has closed, from within it.
  while (!Showing() && !waiting_.empty()) {
    const std::function<void()> action = std::move(waiting_.front());
    waiting_.pop_front();
    action();
  }
}

}  // namespace selkin
