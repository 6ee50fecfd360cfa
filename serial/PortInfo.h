#pragma once

#include <string>

namespace selkin {

// What the system knows about the device behind a port, for the command line's
// port list and the window's tooltips. Every field but `device` may be empty.
struct PortDeviceInfo {
  std::string device;        // the path that was asked about, e.g. "/dev/ttyUSB0"
  std::string driver;        // driver name, e.g. "ftdi_sio"
  std::string manufacturer;  // USB adapters only
  std::string product;       // USB adapters only; on Windows the friendly name
  // The USB adapter's latency timer in milliseconds: how long it may hold
  // received bytes before passing them on (FTDI chips); -1 where there is none.
  int latencyTimerMs = -1;
};

// Reads what the system tells about `devicePath`; anything missing stays empty.
// Linux: sysfs, mounted at `sysfsRoot` (replaceable for tests). Windows: the
// Ports device class (the friendly name, e.g. "USB Serial Port (COM5)", as
// product); `sysfsRoot` is not used.
PortDeviceInfo DescribePortDevice(const std::string& devicePath,
                                  const std::string& sysfsRoot = "/sys");

// Where the adapter behind `devicePath` exposes its latency timer, e.g.
// "/sys/class/tty/ttyUSB0/device/latency_timer"; empty where it has none.
std::string LatencyTimerFile(const std::string& devicePath, const std::string& sysfsRoot = "/sys");

// One short line, e.g. "/dev/ttyUSB0 - FTDI FT232R USB UART (ftdi_sio)".
std::string PortDescription(const PortDeviceInfo& info);

}  // namespace selkin
