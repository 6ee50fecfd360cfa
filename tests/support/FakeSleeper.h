#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "VirtualTime.h"
#include "engine/Sleeper.h"

namespace selkin::test {

// Pauses that take no real time: they are recorded and move the virtual clock.
class FakeSleeper final : public Sleeper {
 public:
  explicit FakeSleeper(VirtualTime& time) : time_(time) {}
  void Sleep(std::chrono::milliseconds duration) override {
    {
      std::lock_guard lock(mutex_);
      pauses_.push_back(duration);
      pausedAtWrite_.push_back(writtenSoFar_ ? writtenSoFar_() : 0);
    }
    time_.Advance(static_cast<std::uint64_t>(duration.count()));
  }
  // A pause that a wake-up may end: recorded as any, then `onWakeablePause`
  // runs (the owner may step in), and whether the wake-up was then raised,
  // ending a real pause at once, is recorded too.
  void SleepUnlessWoken(std::chrono::milliseconds duration, const WakeSignal& wake) override {
    Sleep(duration);
    if (onWakeablePause_) onWakeablePause_();
    std::lock_guard lock(mutex_);
    endedByWake_.push_back(wake.Wait(std::chrono::nanoseconds::zero()));
  }
  void OnWakeablePause(std::function<void()> action) { onWakeablePause_ = std::move(action); }
  std::vector<bool> EndedByWake() const {
    std::lock_guard lock(mutex_);
    return endedByWake_;
  }
  std::vector<std::chrono::milliseconds> Pauses() const {
    std::lock_guard lock(mutex_);
    return pauses_;
  }
  // How many bytes had been written when each pause began.
  std::vector<std::size_t> PausedAtWrite() const {
    std::lock_guard lock(mutex_);
    return pausedAtWrite_;
  }
  void CountWritesWith(std::function<std::size_t()> writtenSoFar) {
    writtenSoFar_ = std::move(writtenSoFar);
  }

 private:
  VirtualTime& time_;
  mutable std::mutex mutex_;
  std::vector<std::chrono::milliseconds> pauses_;
  std::vector<std::size_t> pausedAtWrite_;
  std::function<std::size_t()> writtenSoFar_;
  std::function<void()> onWakeablePause_;
  std::vector<bool> endedByWake_;
};

}  // namespace selkin::test
