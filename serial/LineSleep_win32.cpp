#include "serial/LineSleep.h"
#include "serial/Win32.h"

namespace selkin {

void LineSleepUntil(std::chrono::steady_clock::time_point until) {
  // std::this_thread::sleep_until would spin here: MinGW's nanosleep cuts a
  // sleep to whole milliseconds, so anything under one returns at once and
  // the library asks again until the time has come. Whole milliseconds, cut
  // down, never oversleep; the worker has asked for a 1 ms system timer.
  const auto left =
      std::chrono::floor<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  if (left.count() > 0) Sleep(static_cast<DWORD>(left.count()));
}

std::chrono::nanoseconds LineSleepGranularity() {
  return std::chrono::milliseconds(1);
}

}  // namespace selkin
