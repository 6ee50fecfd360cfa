#pragma once

#include <chrono>
#include <string>

#include "updatelog/UpdateRecord.h"

namespace selkin::test {

// 2027-01-05 14:03:22 UTC.
inline std::chrono::system_clock::time_point SampleStart() {
  return std::chrono::system_clock::time_point(std::chrono::seconds(1799157802));
}

// A finished record as a front end would hand it over, its system given so that
// the text does not depend on the machine.
inline UpdateRecord SampleRecord(int result = 0, const std::string& port = "COM5") {
  using namespace std::chrono_literals;
  UpdateRecord r;
  r.header.toolVersion = "selkin-flash 1.07";
  r.header.image = "stand-in data, SHA-256 00112233";
  r.header.port.label = port;
  r.header.port.device = "/dev/ttyUSB0";
  r.header.rateAsked = "Auto";
  r.system = "Linux 6.1.0 #1 SMP x86_64; Debian GNU/Linux 12 (bookworm)";
  r.rateUsed = 115200;
  r.started = SampleStart();
  r.elapsed = 68300ms;
  r.phases = {{1, 0ms, 12300ms}, {2, 12300ms, 27000ms}, {3, 39300ms, 29000ms}};
  r.result = result;
  return r;
}

}  // namespace selkin::test
