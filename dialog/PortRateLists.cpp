/*
 * Keeps the names and the mask in step with the probes. The mask is stored before the outcome is
 * looked at, so a failed probe still replaces it, while the early return leaves the rate names
 * alone.
 */
#include "dialog/PortRateLists.h"

#include "serial/PortTables.h"

namespace selkin {

bool PortRateLists::TakeDiscovery(const std::vector<PortProbe>& probes) {
  portNames_.clear();
  for (const PortProbe& probe : probes) {
    // A port that did not open was never probed, so it changes nothing here.
    if (probe.outcome == ProbeOutcome::kNotOpened) continue;
    if (probe.IsUsable()) portNames_.push_back(probe.portName);
    TakeProbe(probe);
  }
  return !portNames_.empty();
}

bool PortRateLists::TakeProbe(const PortProbe& probe) {
  m_dwRateMask = probe.rateMask;
  if (probe.outcome == ProbeOutcome::kNotOpened ||
      probe.outcome == ProbeOutcome::kSettingsUnreadable) {
    return false;
  }
  // A port that was read but is not usable ends with an empty list, without even "Auto", and still
  // returns true so that the caller shows it.
  rateNames_.clear();
  if (probe.IsUsable()) {
    rateNames_.emplace_back(kAutoRateName);
    for (std::string& name : RateNamesOf(probe.rateMask)) rateNames_.push_back(std::move(name));
  }
  return true;
}

std::string PortRateLists::EntryAt(const std::vector<std::string>& list, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return {};
  return list[static_cast<std::size_t>(index)];
}

}  // namespace selkin
