#include "serial/PortSurvey.h"
#include "serial/PortTables.h"

namespace selkin {

// Windows names every serial port COMn and tells whether one exists only when
// it is opened: the sixteen are listed, and the look-only open leaves out
// those that are missing.
std::vector<SerialDevice> SystemSerialDevices(const SystemPlaces&) {
  std::vector<SerialDevice> devices;
  for (const char* name : g_portNames) devices.push_back({name, DefaultPortDevice(name), {}});
  return devices;
}

// No links lead to a COM port.
std::vector<std::string> AliasesOf(const std::string&, const SystemPlaces&) {
  return {};
}

}  // namespace selkin
