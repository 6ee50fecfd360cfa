#include "cli/port/PortListing.h"

#include <cstdio>
#include <string>

#include "cli/options/CliOptions.h"
#include "cli/port/PortNaming.h"
#include "cli/record/JsonRecord.h"
#include "cli/record/JsonRunEvents.h"
#include "serial/PortDiscovery.h"
#include "serial/PortInfo.h"
#include "words/DialogTexts.h"

namespace selkin {

int ListPorts(SerialDriver& driver, const PortResolver& resolver, std::ostream& out,
              std::ostream& err, JsonRecord* record) {
  int usable = 0;
  for (const PortProbe& port : ProbeAllPorts(driver)) {
    if (!port.IsUsable()) continue;
    std::string rateText;
    for (const std::string& rate : RateNamesOf(port.rateMask)) {
      if (!rateText.empty()) rateText += ' ';
      rateText += rate;
    }
    const char* name = port.portName.c_str();
    char head[16];
    std::snprintf(head, sizeof head, "%-6s", name);
    const PortDeviceInfo info = DescribePortDevice(resolver(name));
    out << head << PortDescription(info) << '\n' << "      rates: " << rateText << '\n';
    if (record) {
      const std::string device = resolver(name);
      record->Emit("port", [&](JsonLine& line) {
        line.OutsideText("port", RawPortLabelFor({port.portName, "", ""}, device));
        line.Text("name", port.portName).OutsideText("device", device);
        line.OutsideText("description", PortDescription(info));
        line.Raw("rates", JsonRates(port.rateMask));
        if (info.latencyTimerMs >= 0) {
          line.Integer("latencyTimerMs", info.latencyTimerMs);
        } else {
          line.Null("latencyTimerMs");
        }
      });
    }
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
