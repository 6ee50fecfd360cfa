/*
 * Holds the port and rate tables and searches them row by row; a result other than -1 indexes its
 * table directly.
 */
#include "serial/PortTables.h"

#include <cstring>

namespace selkin {

// The Linux resolver relies on these positions: index 4, COM5, becomes /dev/ttyUSB0.
const char* const g_portNames[kPortNameCount] = {
    "COM1", "COM2",  "COM3",  "COM4",  "COM5",  "COM6",  "COM7",  "COM8",
    "COM9", "COM10", "COM11", "COM12", "COM13", "COM14", "COM15", "COM16"};

// Discovery stops at the first rate accepted and lists the rows from there down, so 38400 at row 2
// gives five rates.
const RateEntry g_rateTable[kRateCount] = {
    {"115200", 115200, BAUD_115200}, {"57600", 57600, BAUD_57600}, {"38400", 38400, BAUD_38400},
    {"19200", 19200, BAUD_19200},    {"9600", 9600, BAUD_9600},    {"4800", 4800, BAUD_4800},
    {"2400", 2400, BAUD_2400}};

int FindPortName(const char* name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < kPortNameCount; ++i) {
    if (std::strcmp(name, g_portNames[i]) == 0) return i;
  }
  return -1;
}

int FindRateName(const char* name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < kRateCount; ++i) {
    if (std::strcmp(name, g_rateTable[i].name) == 0) return i;
  }
  return -1;
}

int FindRate(std::uint32_t rate) {
  for (int i = 0; i < kRateCount; ++i) {
    if (g_rateTable[i].rate == rate) return i;
  }
  return -1;
}

}  // namespace selkin
