#include "dialog/DialogBoxes.h"

#include <utility>

namespace selkin {

int DialogBoxes::ShowMessageBox(const char* text, const char* caption, unsigned type) {
  ++showing_;
  const int answer = view_.ShowMessageBox(text, caption, type);
  --showing_;
  RunWaiting();
  return answer;
}

void DialogBoxes::ShowAboutBox() {
  ++showing_;
  view_.ShowAboutBox();
  --showing_;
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
