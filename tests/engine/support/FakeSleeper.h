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
};

}  // namespace selkin::test
