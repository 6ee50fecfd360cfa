#pragma once

#include <cstdint>

namespace selkin {

// How the update's worker reaches a window from its own thread: the engine's
// two periodic timers (TIMER_READ, TIMER_PROGRESS) and its completion messages
// (WM_UPDATE_DONE, WM_UPDATE_FAILED), each carried over to the window's thread,
// where a tick reaches the dialog's OnTimer and a message its OnMessage.
class WorkerChannel {
 public:
  virtual ~WorkerChannel() = default;

  // Arms periodic timer `id`, or stops it with the guarantee of
  // UpdateNotify::KillTimer. False when that cannot be done.
  virtual bool Arm(unsigned id, unsigned periodMs) = 0;
  virtual bool Stop(unsigned id) = 0;
  // Queues `message` to the window's thread. A message for a window that has
  // gone is dropped.
  virtual bool Post(unsigned message, std::intptr_t wParam) = 0;
};

}  // namespace selkin
