#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "serial/PortDiscovery.h"

namespace selkin {

// The dialog's port list, its rate list and the rate mask that goes with the
// rate list, as the probes leave them. Every probe rebuilds the mask; the rate
// list only when the probe could read the port's settings, so a port that
// cannot be opened or read leaves the rates of the port probed before on show,
// but none to start an update with.
class PortRateLists {
 public:
  // Lists the usable ports of a discovery in its order and takes every probe's
  // rates in turn, so the rate list and the mask hold what the last probe
  // left. False when no port is usable; the port list is then empty.
  bool TakeDiscovery(const std::vector<PortProbe>& probes);
  // Takes what one probe found. True when it rebuilt the rate list, which
  // then selects its first entry.
  bool TakeProbe(const PortProbe& probe);

  const std::vector<std::string>& PortNames() const { return portNames_; }
  // "Auto" and the names of the rates the port took, highest first; empty
  // after a probe that found none.
  const std::vector<std::string>& RateNames() const { return rateNames_; }
  // BAUD_* flags; empty after a probe that found no rate.
  std::uint32_t RateMask() const { return m_dwRateMask; }

  // The entry at `index` of either list; "" for none (-1) or out of range.
  static std::string EntryAt(const std::vector<std::string>& list, int index);

 private:
  std::vector<std::string> portNames_;
  std::vector<std::string> rateNames_;
  std::uint32_t m_dwRateMask = 0;
};

}  // namespace selkin
