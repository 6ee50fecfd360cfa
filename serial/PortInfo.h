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
  // A UART's receive FIFO trigger (Linux 8250: rx_trig_bytes): how many bytes
  // the UART gathers before it tells the driver; a lone byte waits the FIFO's
  // timeout (four character times) instead. -1 where the port has none.
  int receiveTriggerBytes = -1;
  // Whether this user may set that trigger (root, or a udev rule that lets the
  // dialout group write it); the update lowers it to 1 where it may.
  bool receiveTriggerSettable = false;
  // A USB adapter's vendor and product ids, "0403:6001"; empty where they are
  // not known (Linux: sysfs idVendor and idProduct; not read on Windows).
  std::string usbId{};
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

// Where the UART behind `devicePath` exposes its receive FIFO trigger, e.g.
// "/sys/class/tty/ttyS1/rx_trig_bytes"; empty where it has none.
std::string ReceiveTriggerFile(const std::string& devicePath,
                               const std::string& sysfsRoot = "/sys");

// The kernel's name for the terminal behind `devicePath` (its file name once
// links such as /dev/serial/by-id/... are followed): "ttyUSB0". Linux only;
// empty elsewhere.
std::string TerminalNameOf(const std::string& devicePath);

// One short line, e.g. "/dev/ttyUSB0 - FTDI FT232R USB UART (ftdi_sio)".
std::string PortDescription(const PortDeviceInfo& info);

}  // namespace selkin
