#pragma once

namespace selkin {

// A level-triggered wake-up that another thread, or a signal handler, raises to
// cut a WaitReadable short. It stays raised until Clear().
// POSIX: a non-blocking self-pipe; Notify() is async-signal-safe.
class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  void Notify() const;
  void Clear() const;
  // A descriptor that polls readable while the signal is raised.
  int NativeHandle() const { return readFd_; }

 private:
  int readFd_ = -1;
  int writeFd_ = -1;
};

}  // namespace selkin
