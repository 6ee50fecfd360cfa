#include <string>

#include "serial/PortResolver.h"
#include "serial/PortTables.h"

namespace selkin {

std::string DefaultPortDevice(const char* portName) {
  // Every name, COM1 to COM9 as well as COM10 and above, through the device
  // namespace; only the sixteen known names lead anywhere.
  const int index = FindPortName(portName);
  if (index < 0) return {};
  return std::string("\\\\.\\") + g_portNames[index];
}

}  // namespace selkin
