#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace selkin {

// A level-triggered wake-up that another thread, or a signal handler, raises to
// cut a wait short. It stays raised until Clear().
// POSIX: a non-blocking self-pipe; Notify() is async-signal-safe.
// Windows: a manual-reset event; Notify() may be called from any thread,
// a console control handler's included.
class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  void Notify() const;
  void Clear() const;

  // Sleeps until the signal is raised or `maxWait` has passed; true when it is
  // raised. Leaves it raised.
  bool Wait(std::chrono::nanoseconds maxWait) const;

  // For the serial drivers, which wait on a port and this signal together.
  // POSIX: a descriptor that polls readable while the signal is raised.
  // Windows: the event's HANDLE.
  std::intptr_t NativeHandle() const { return waitable_; }

 private:
  std::intptr_t waitable_ = -1;
  std::intptr_t notifier_ = -1;  // POSIX: the pipe's write end
  // Set by Notify() once it has raised the signal, taken by Clear(): the
  // engine clears before every read, nearly always with nothing raised, and
  // that then costs no system call. (A signal handler may set it: lock-free.)
  mutable std::atomic<bool> raised_{false};
  static_assert(std::atomic<bool>::is_always_lock_free);
};

// Sleeps until `first` or `second` is raised, or `maxWait` has passed (no
// bound when empty). Returns 0 when `first` is raised, 1 when only `second`
// is, -1 otherwise (the time passed, or the wait was interrupted).
int WaitForEither(const WakeSignal& first, const WakeSignal& second,
                  std::optional<std::chrono::milliseconds> maxWait);

}  // namespace selkin
