#include <time.h>

#include "updatelog/LocalClock.h"

namespace selkin {
namespace {

LocalTime FromTm(const tm& t, long offsetSeconds) {
  LocalTime local;
  local.year = t.tm_year + 1900;
  local.month = t.tm_mon + 1;
  local.day = t.tm_mday;
  local.hour = t.tm_hour;
  local.minute = t.tm_min;
  local.second = t.tm_sec;
  local.utcOffsetMinutes = static_cast<int>(offsetSeconds / 60);
  return local;
}

}  // namespace

LocalTime ToLocalTime(std::chrono::system_clock::time_point moment) {
  const time_t seconds = std::chrono::system_clock::to_time_t(moment);
  tm t{};
  if (localtime_r(&seconds, &t) == nullptr) return ToUtc(moment);
  return FromTm(t, t.tm_gmtoff);
}

LocalTime ToUtc(std::chrono::system_clock::time_point moment) {
  const time_t seconds = std::chrono::system_clock::to_time_t(moment);
  tm t{};
  if (gmtime_r(&seconds, &t) == nullptr) return {};
  return FromTm(t, 0);
}

}  // namespace selkin
