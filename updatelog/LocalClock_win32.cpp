#include <time.h>

#include "updatelog/LocalClock.h"

namespace selkin {
namespace {

LocalTime FromTm(const tm& t) {
  LocalTime local;
  local.year = t.tm_year + 1900;
  local.month = t.tm_mon + 1;
  local.day = t.tm_mday;
  local.hour = t.tm_hour;
  local.minute = t.tm_min;
  local.second = t.tm_sec;
  return local;
}

// Minutes from the first to the second, both read off a clock face: the
// runtime has no tm_gmtoff, and its strftime %z gives the zone's name.
int MinutesBetween(const tm& utc, const tm& local) {
  // Days between two dates at most a day apart (the year may differ at New Year).
  int days = local.tm_yday - utc.tm_yday;
  if (local.tm_year != utc.tm_year) days = local.tm_year > utc.tm_year ? 1 : -1;
  return days * 24 * 60 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
}

}  // namespace

LocalTime ToLocalTime(std::chrono::system_clock::time_point moment) {
  const __time64_t seconds = std::chrono::system_clock::to_time_t(moment);
  tm local{};
  tm utc{};
  if (_localtime64_s(&local, &seconds) != 0 || _gmtime64_s(&utc, &seconds) != 0) {
    return ToUtc(moment);
  }
  LocalTime time = FromTm(local);
  time.utcOffsetMinutes = MinutesBetween(utc, local);
  return time;
}

LocalTime ToUtc(std::chrono::system_clock::time_point moment) {
  const __time64_t seconds = std::chrono::system_clock::to_time_t(moment);
  tm utc{};
  if (_gmtime64_s(&utc, &seconds) != 0) return {};
  return FromTm(utc);
}

}  // namespace selkin
