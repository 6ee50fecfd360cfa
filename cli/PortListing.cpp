/*
 * Goes through the port name table, opens each name as a probe and has PortDiscovery collect the
 * rates it takes. Ports that take one are printed to `out` and counted; a count of zero selects
 * the error text and exit status.
 */
#include "cli/PortListing.h"

#include <cstdio>
#include <string>

#include "cli/CliOptions.h"
#include "serial/PlainPortList.h"
#include "serial/PortDiscovery.h"
#include "serial/PortInfo.h"
#include "serial/PortTables.h"
#include "ui/core/DialogTexts.h"

namespace selkin {

int ListPorts(SerialDriver& driver, const PortResolver& resolver, std::ostream& out,
              std::ostream& err) {
  int usable = 0;
  for (const char* name : g_portNames) {
    const PortHandle probe = driver.OpenPort(name, true);
    if (probe == INVALID_HANDLE_VALUE) continue;
    PlainPortList ports;
    PlainPortList rates;
    PortDiscovery discovery(driver, ports, rates);
    const int took = discovery.ProbePortRates(probe);
    // Closed before the result is looked at, so a port that takes no rate is not left open by the
    // `continue` below.
    driver.ClosePort(probe);
    if (took == 0) continue;

    std::string rateText;
    for (const std::string& rate : rates.entries()) {
      if (rate == kAutoRateName) continue;
      if (!rateText.empty()) rateText += ' ';
      rateText += rate;
    }
    char head[16];
    std::snprintf(head, sizeof head, "%-6s", name);
    const PortDeviceInfo info = DescribePortDevice(resolver(name));
    out << head << PortDescription(info) << '\n' << "      rates: " << rateText << '\n';
    // A negative value means there is no timer to print; 0 ms is still shown.
    if (info.latencyTimerMs >= 0) {
      out << "      latency timer: " << info.latencyTimerMs << " ms\n";
    }
    ++usable;
  }
  if (usable == 0) {
    err << kNoPortText << '\n';
    return kExitNotStarted;
  }
  return 0;
}

}  // namespace selkin
