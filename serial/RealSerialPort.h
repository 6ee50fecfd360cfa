#pragma once

#include <string>

namespace selkin {

// Whether `devicePath` (a port name's device, as a PortResolver gives it) may
// lead to a real radio. On Linux every device but a pseudo-terminal does; a
// path that cannot be looked at counts as real too, since the adapter may be
// plugged in before the port is opened. On Windows every COM port is real.
bool IsRealSerialPort(const std::string& devicePath);

}  // namespace selkin
