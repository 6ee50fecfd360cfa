#include "engine/Sleeper.h"

#include <thread>

namespace selkin {

void RealSleeper::Sleep(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

void RealSleeper::SleepUnlessWoken(std::chrono::milliseconds duration, const WakeSignal& wake) {
  const auto until = std::chrono::steady_clock::now() + duration;
  // A wait cut short by a signal handler is only taken up again.
  while (!wake.Wait(until - std::chrono::steady_clock::now())) {
    if (std::chrono::steady_clock::now() >= until) return;
  }
}

}  // namespace selkin
