#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/port/DeviceAccess.h"
#include "serial/PortInfo.h"
#include "serial/PortSurvey.h"

namespace selkin {

class JsonRecord;

// What the listing says of a port's state: one line, and what the user can do
// about it ("" where nothing helps or nothing is needed).
struct PortStateWords {
  std::string text;    // "busy: ModemManager (pid 704) has it open"
  std::string advice;  // "Stop it while you update (sudo systemctl stop ModemManager)."
};

// What the listing asks of the system about each port; replaceable for tests.
struct ListingSystem {
  std::function<PortDeviceInfo(const std::string& device)> describe = [](const std::string& d) {
    return DescribePortDevice(d);
  };
  std::function<DeviceAccess(const std::string& device)> access = DeviceAccessOf;
};

PortStateWords StateWordsFor(const SurveyedPort& port, const DeviceAccess& access);

// Why no port of `ports` is usable, one sentence after "There are no serial
// ports available.": none found at all, or how many are in which state, with
// the dialout advice where the user may open none of them.
std::string NoUsablePortReason(const std::vector<SurveyedPort>& ports,
                               const ListingSystem& system = {});

// Prints every port of the survey, in its order (COM1..COM16, then the
// system's other serial terminals), each with its device and what the
// system says about it, then its state: free with the rates it takes (found
// by the same probe the window makes), busy with who holds it, not
// permitted, the console, a login's, or unusable, each with what to do where
// something helps; a free port also with the links to it, a USB adapter's
// latency timer and a UART's receive FIFO trigger. With `record` (--json),
// each port is also told there. Ends with 0 when a port is free, else with
// "not started", and "There are no serial ports available." and why on `err`.
struct ListingEnd {
  int status = 0;
  std::string text;  // what `err` was told, on one line; empty after 0
};
ListingEnd ListPorts(const std::vector<SurveyedPort>& ports, std::ostream& out, std::ostream& err,
                     JsonRecord* record = nullptr, const ListingSystem& system = {});

}  // namespace selkin
