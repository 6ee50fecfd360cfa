#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "serial/PlatformSerialDriver.h"
#include "serial/PortResolver.h"
#include "serial/PortState.h"
#include "serial/PortUsers.h"
#include "serial/SerialDriver.h"

namespace selkin {

// A serial device the system has, before anyone looked at it.
struct SerialDevice {
  std::string portName;  // "COM1".."COM16" where one of the sixteen names maps to it, else ""
  std::string device;    // the device node: "/dev/ttyUSB0"
  // Links that lead to it: /dev/serial/by-id/..., /dev/serial/by-path/...
  std::vector<std::string> aliases;
};

// What the survey found of one port.
struct SurveyedPort {
  std::string portName;
  std::string device;
  std::vector<std::string> aliases;
  PortState state = PortState::kFree;
  PortHolder holder;  // kBusy, kLogin: who holds it, where known
  // What the look-only open said (kBusy, kNotPermitted, kUnusable); kNone for a
  // port that opened or that was left alone.
  PortOpenFailure openFailure = PortOpenFailure::kNone;
  std::uint32_t rateMask = 0;  // kFree: the BAUD_* flags, as PortProbe gives them
};

// Every serial device the system shows. Linux: the devices the sixteen COM
// names map to, where they exist, in table order; then every other serial
// terminal of /sys/class/tty (one with a device behind it: ttyS*, ttyUSB*,
// ttyACM*, ttyAMA* and the like), in name order; an 8250 port without a UART
// is none. Each with the /dev/serial/by-id and by-path links that lead to it.
// Windows: COM1..COM16.
std::vector<SerialDevice> SystemSerialDevices(const SystemPlaces& places = {});

// The links that lead to `device` (Linux: /dev/serial/by-id, then by-path;
// none on Windows), as SystemSerialDevices gives them.
std::vector<std::string> AliasesOf(const std::string& device, const SystemPlaces& places = {});

// Makes a driver whose ports all lead to the device the resolver names.
using DriverMaker = std::function<std::unique_ptr<SerialDriver>(PortResolver)>;

// Every serial port the system has, each with its state. A port that must be
// left alone (the console, a login's, one another program holds or has locked)
// is not opened; every other is opened for a look (a probe: nothing is sent,
// and the port is left as it was) through a driver of `makeDriver`, and a free
// one's rates probed as discovery does. A device that has gone meanwhile is
// left out. Only data: what to show of it is the front end's.
std::vector<SurveyedPort> SurveyPorts(const DriverMaker& makeDriver = MakeNativeSerialDriver,
                                      const SystemPlaces& places = {});

// The same for the devices given, judged by `users`.
std::vector<SurveyedPort> SurveyDevices(const std::vector<SerialDevice>& devices,
                                        const PortUsers& users, const DriverMaker& makeDriver);

}  // namespace selkin
