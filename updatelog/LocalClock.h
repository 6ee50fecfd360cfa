#pragma once

#include <chrono>
#include <functional>

namespace selkin {

// A moment as the machine's own clock face shows it.
struct LocalTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int utcOffsetMinutes = 0;  // east of UTC positive
};

using LocalTimeOf = std::function<LocalTime(std::chrono::system_clock::time_point)>;

// The machine's time zone, summer time included.
LocalTime ToLocalTime(std::chrono::system_clock::time_point moment);

// UTC itself, for results that must not depend on the machine's zone.
LocalTime ToUtc(std::chrono::system_clock::time_point moment);

}  // namespace selkin
