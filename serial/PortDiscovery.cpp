#include "serial/PortDiscovery.h"

#include <string>

#include "serial/PortTables.h"

namespace selkin {

namespace {

// A port name is at most five characters; the read allows for the terminator.
constexpr std::size_t kPortNameReadLimit = 6;

}  // namespace

PortDiscovery::PortDiscovery(SerialDriver& driver, PortListView& portList, PortListView& rateList)
    : driver_(driver), portList_(portList), rateList_(rateList) {}

int PortDiscovery::EnumeratePorts() {
  int usable = 0;
  for (const char* name : g_portNames) {
    const PortHandle probe = driver_.OpenPort(name, true);
    if (probe == INVALID_HANDLE_VALUE) continue;
    if (ProbePortRates(probe) == 1) {
      portList_.AddString(name);
      ++usable;
    }
    driver_.ClosePort(probe);
  }
  if (usable == 0) return 0;
  portList_.SelectFirst();
  // Each probe above rebuilt the rate list and the mask, so they hold what the
  // last port probed took. Selecting raises no change notification: probe the
  // selected port once more so the rates shown are its own.
  OnSelChangePort();
  return 1;
}

int PortDiscovery::ProbePortRates(PortHandle probeHandle) {
  const int oldCount = rateList_.GetCount();
  m_dwRateMask = 0;
  if (!driver_.QueryLineSettings(probeHandle)) return 0;

  // Only the highest rate the port takes is tried; the lower ones are listed
  // on the strength of it.
  int accepted = -1;
  for (int row = 0; row < kRateCount; ++row) {
    if (driver_.TryLineRate(probeHandle, g_rateTable[row].rate)) {
      accepted = row;
      break;
    }
  }

  int result = 0;
  if (accepted >= 0) {
    rateList_.AddString(kAutoRateName);
    for (int row = accepted; row < kRateCount; ++row) {
      rateList_.AddString(g_rateTable[row].name);
      m_dwRateMask |= g_rateTable[row].flag;
    }
    result = 1;
  }
  for (int i = 0; i < oldCount; ++i) rateList_.DeleteFirst();
  rateList_.SelectFirst();
  return result;
}

void PortDiscovery::OnSelChangePort() {
  const std::string name = portList_.GetSelectedText(kPortNameReadLimit);
  const PortHandle probe = driver_.OpenPort(name.c_str(), true);
  if (probe == INVALID_HANDLE_VALUE) {
    // The port vanished or another program holds it: nothing may be started
    // on the rates of the port probed before, though the list still shows them.
    m_dwRateMask = 0;
    return;
  }
  ProbePortRates(probe);
  driver_.ClosePort(probe);
}

}  // namespace selkin
