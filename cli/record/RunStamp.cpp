/*
 * Makes the two stamps that identify a run: a random id and a UTC time as text. Neither function
 * keeps state between calls.
 */
#include "cli/record/RunStamp.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace selkin {

std::string NewRunId() {
  std::random_device source;
  std::uint8_t bytes[16];
  for (std::size_t i = 0; i < sizeof bytes; i += 4) {
    const std::uint32_t word = source();
    // Shifts fix the byte order, so the host's endianness plays no part; four draws fill the 16
    // bytes.
    for (std::size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
  }
  // Only the high half is replaced: 0xAB becomes 0x4B.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (std::size_t i = 0; i < sizeof bytes; ++i) {
    // Hyphens before these bytes group the digits 8-4-4-4-12.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += kHex[bytes[i] >> 4];
    id += kHex[bytes[i] & 0x0F];
  }
  return id;
}

std::string IsoUtcTime(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // The calendar of the standard library, so that no platform's gmtime is needed.
  const auto millis = floor<milliseconds>(when);
  // Rounding down, not toward zero, keeps the time of day from going negative before 1970.
  const auto day = floor<days>(millis);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> time{millis - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return text;
}

}  // namespace selkin
