#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "dialog/WorkerChannel.h"
#include "winui/Win32Ui.h"

namespace selkin::winui {

// What the update's worker asks of the dialog, made real on its window: the
// engine's periodic timers become window timers (SetTimer, KillTimer) and its
// completion messages posted window messages (PostMessage). The worker calls
// from its own thread; a window timer belongs to the window's thread, so those
// requests are posted across and carried out there.
//
// A tick never comes before its time: a window timer may fire early, and then
// is aimed again at the rest of the period. Once Stop (or a new Arm) has
// returned, no tick of the earlier arming reaches the window: a tick that is
// running is waited for, one still queued is dropped. A message for a window
// that has gone is dropped.
class WindowNotify final : public WorkerChannel {
 public:
  using Clock = std::chrono::steady_clock;
  using TickHandler = std::function<void(unsigned id)>;
  using MessageHandler = std::function<void(unsigned message, std::intptr_t wParam)>;

  // Both handlers run on the window's thread, from HandleMessage.
  WindowNotify(TickHandler onTick, MessageHandler onMessage);
  ~WindowNotify() override;

  WindowNotify(const WindowNotify&) = delete;
  WindowNotify& operator=(const WindowNotify&) = delete;

  // On the window's thread: when the window exists, and when it goes (its
  // timers stop and later requests fail).
  void Attach(HWND window);
  void Detach();

  // Any thread. Arms periodic timer `id`; the first tick comes no earlier than
  // `periodMs` after the call, each later one no earlier than a further period
  // after the one before was due. False without a window.
  bool Arm(unsigned id, unsigned periodMs) override;
  // Any thread, but not from the tick handler. False without a window.
  bool Stop(unsigned id) override;
  // Any thread: queues `message` for the window. False when it has gone.
  bool Post(unsigned message, std::intptr_t wParam) override;

  // From the window's procedure: true when `message` was a timer tick or a
  // request of this object, or one of the two completion messages.
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  struct Timer {
    std::uint64_t generation = 0;  // raised by every Arm and Stop
    std::uint64_t armed = 0;       // the generation the window timer stands for; 0: none
    bool running = false;
    std::chrono::milliseconds period{0};
    Clock::time_point due{};
  };

  bool OnWindowThread() const;
  // With mutex_ held, on the window's thread.
  void Apply(unsigned id, std::uint64_t generation);
  // A WM_TIMER; false when `id` is no timer of the engine's.
  bool OnTick(unsigned id);
  void AimAt(unsigned id, Clock::time_point due);

  const TickHandler onTick_;
  const MessageHandler onMessage_;
  std::atomic<HWND> window_{nullptr};
  std::atomic<DWORD> windowThread_{0};

  // Held while a tick runs, so that Stop returns only once it is over.
  std::mutex mutex_;
  std::map<unsigned, Timer> timers_;
};

}  // namespace selkin::winui
