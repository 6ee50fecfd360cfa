#include <thread>

#include "serial/LineSleep.h"

namespace selkin {

void LineSleepUntil(std::chrono::steady_clock::time_point until) {
  std::this_thread::sleep_until(until);
}

std::chrono::nanoseconds LineSleepGranularity() {
  return std::chrono::nanoseconds::zero();
}

}  // namespace selkin
