#pragma once

#include <functional>
#include <string>

namespace selkin {

// Maps a port name ("COM1".."COM16") to the device to open; "" when it has none.
// Replaceable so that tests, the demo and the command line can point a name at a
// pseudo-terminal or a device path the user gave.
using PortResolver = std::function<std::string(const char* portName)>;

// Linux: COM1-COM4 are /dev/ttyS0-3, COM5-COM12 /dev/ttyUSB0-7, COM13-COM16
// /dev/ttyACM0-3. Windows: "\\.\COMn". Any other name has no device.
std::string DefaultPortDevice(const char* portName);

}  // namespace selkin
