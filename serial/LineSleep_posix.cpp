#include <thread>

#include "serial/LineSleep.h"
#include "serial/SleepLead.h"

namespace selkin {
namespace {

// Per thread: the lateness is the sleeping thread's own.
thread_local SleepLead sleepLead;

}  // namespace

void LineSleepUntil(std::chrono::steady_clock::time_point until) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point asked = until - sleepLead.Lead();
  if (asked <= Clock::now()) return;
  std::this_thread::sleep_until(asked);
  sleepLead.Observe(Clock::now() - asked);
}

std::chrono::nanoseconds LineSleepGranularity() {
  return SleepLead::kMaxLead;
}

}  // namespace selkin
