#pragma once

#include <string>
#include <vector>

#include "serial/PortInfo.h"
#include "serial/PortUsers.h"

namespace selkin {

// What the port list (selkin-flash --list) and the window's tooltip say of a
// port's device below its description line, one line each: the links that
// lead to it ("also /dev/serial/by-id/..."), a USB adapter's latency timer, a
// UART's receive FIFO trigger and whether an update may lower it (with how to
// lower it by hand where this user may not). `sysfsRoot` only names the
// trigger's file.
std::vector<std::string> PortDeviceLines(const PortDeviceInfo& info,
                                         const std::vector<std::string>& aliases,
                                         const std::string& sysfsRoot = "/sys");

// The command that sets an 8250's receive FIFO trigger of `info`'s device to
// 1 by hand, as root ("echo 1 | sudo tee /sys/class/tty/ttyS1/rx_trig_bytes").
std::string ReceiveTriggerCommand(const PortDeviceInfo& info,
                                  const std::string& sysfsRoot = "/sys");

// The tooltip of a port the window offers (one that is free: the window lists
// no other): its description line, then PortDeviceLines, as the port list
// shows them.
std::string PortTooltipText(const std::string& device, const SystemPlaces& places = {});

}  // namespace selkin
