#pragma once

#include <cstdint>

namespace selkin {

inline constexpr unsigned TIMER_READ = 1;
inline constexpr unsigned TIMER_PROGRESS = 2;

inline constexpr unsigned WM_APP = 0x8000;
inline constexpr unsigned WM_UPDATE_DONE = WM_APP + 1;
inline constexpr unsigned WM_UPDATE_FAILED = WM_APP + 2;

// What the update worker needs of the window that started it: periodic timers
// and a posted completion message, all delivered on the owner's own thread. The
// worker calls these from its thread; implementations queue the work across.
class UpdateNotify {
 public:
  virtual ~UpdateNotify() = default;

  // Arms periodic timer `id` (re-arming restarts it). Ticks reach the owner every
  // `periodMs` on its own thread until KillTimer. False when it cannot be armed.
  virtual bool SetTimer(unsigned id, unsigned periodMs) = 0;

  // Stops further ticks. Once it has returned, no tick of the timer reaches the
  // owner any more, not even one that was already on its way: the engine clears
  // its timeout flag at the start of each read and must not see it raised again
  // by the read before.
  virtual bool KillTimer(unsigned id) = 0;

  // Queues `message` to the owner's thread.
  virtual bool PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) = 0;
};

}  // namespace selkin
