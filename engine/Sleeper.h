#pragma once

#include <chrono>

#include "serial/WakeSignal.h"

namespace selkin {

// The worker's pauses go through this so that tests can run them instantly.
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
  // As Sleep, but ends early once `wake` is raised. A pause that takes no
  // real time need not look at it.
  virtual void SleepUnlessWoken(std::chrono::milliseconds duration, const WakeSignal& wake) {
    (void)wake;
    Sleep(duration);
  }
};

class RealSleeper final : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds duration) override;
  void SleepUnlessWoken(std::chrono::milliseconds duration, const WakeSignal& wake) override;
};

}  // namespace selkin
