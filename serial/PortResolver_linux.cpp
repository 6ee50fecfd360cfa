#include "serial/PortResolver.h"

#include "serial/PortTables.h"

namespace selkin {

namespace {

// One row per device family, in g_portNames order.
struct DeviceFamily {
  int firstIndex;  // index into g_portNames of the family's first name
  int count;
  const char* prefix;
};

constexpr DeviceFamily kLinuxFamilies[] = {
    {0, 4, "/dev/ttyS"},     // COM1..COM4
    {4, 8, "/dev/ttyUSB"},   // COM5..COM12
    {12, 4, "/dev/ttyACM"},  // COM13..COM16
};

}  // namespace

std::string DefaultPortDevice(const char* portName) {
  // Only the sixteen known names map to a device; the path is built from the
  // table index, never from the text that was passed in.
  const int index = FindPortName(portName);
  if (index < 0) return {};
  for (const DeviceFamily& family : kLinuxFamilies) {
    if (index >= family.firstIndex && index < family.firstIndex + family.count) {
      return family.prefix + std::to_string(index - family.firstIndex);
    }
  }
  return {};
}

}  // namespace selkin
