#pragma once

#include <deque>
#include <functional>
#include <utility>

#include "dialog/DialogView.h"

namespace selkin {

// The dialog's boxes, its message boxes and the about box, one at a time.
//
// A box is modal, yet its own message loop still hands the dialog what arrives
// for it: the completion message the update's worker posts, and on Windows the
// F1 pressed in the box, which the box passes to its owner as a request for
// help. A second box opened from there would stack over the first; once it
// closed, the system would bring the dialog forward and could leave the first
// box behind it, its loop still taking the dialog's keys. So whatever would
// open a box while one shows either waits until that box has gone
// (WhenNoBox) or is not shown at all (Showing).
//
// Once the last box has closed, before anything that waited for it, the
// keyboard focus is given back to a control of the window (`refocus`, with
// the control that had it before the first box opened, 0 for none).
class DialogBoxes {
 public:
  using Refocus = std::function<void(int focusedBefore)>;

  explicit DialogBoxes(DialogView& view, Refocus refocus = {})
      : view_(view), refocus_(std::move(refocus)) {}

  DialogBoxes(const DialogBoxes&) = delete;
  DialogBoxes& operator=(const DialogBoxes&) = delete;

  // As DialogView::ShowMessageBox. Once the box has closed, what waited for it
  // runs, before the answer is returned.
  int ShowMessageBox(const char* text, const char* caption, unsigned type);
  // As DialogView::ShowAboutBox, and likewise.
  void ShowAboutBox();

  bool Showing() const { return showing_ > 0; }

  // Runs `action` now when no box shows; else as soon as the box showing has
  // closed. Actions that wait run in the order they came.
  void WhenNoBox(std::function<void()> action);

 private:
  void Opening();
  void Closed();
  void RunWaiting();

  DialogView& view_;
  Refocus refocus_;
  int showing_ = 0;
  int focusedBefore_ = 0;
  std::deque<std::function<void()>> waiting_;
};

}  // namespace selkin
