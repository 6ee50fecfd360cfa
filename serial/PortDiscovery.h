#pragma once

#include <cstdint>

#include "serial/PortListView.h"
#include "serial/SerialDriver.h"

namespace selkin {

// Finds the usable ports among COM1..COM16 and the rates the selected one takes.
// A probe only asks the driver which settings a port takes; it sends nothing.
class PortDiscovery {
 public:
  PortDiscovery(SerialDriver& driver, PortListView& portList, PortListView& rateList);

  // Fills the port list and selects its first entry; 1 when a port is usable.
  int EnumeratePorts();
  // Rebuilds the rate list and m_dwRateMask from one probe handle; 1 when a rate was taken.
  int ProbePortRates(PortHandle probeHandle);
  // Probes the port just picked in the port list.
  void OnSelChangePort();

  // BAUD_* flags of the rates that belong with the rate list.
  std::uint32_t m_dwRateMask = 0;

 private:
  SerialDriver& driver_;
  PortListView& portList_;
  PortListView& rateList_;
};

}  // namespace selkin
