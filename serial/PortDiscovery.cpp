/*
 * Finds out which ports open and which line rates they take. ProbeAllPorts gets the reservations
 * for the whole name table in one call, then hands the ports that are not reserved one by one to
 * ProbePort, which opens, examines and closes each before the next. RateNamesOf turns a resulting
 * mask back into names.
 */
#include "serial/PortDiscovery.h"

#include <iterator>

#include "serial/PortTables.h"

namespace selkin {

namespace {

// Only the highest rate the port takes is tried; the lower ones come with it.
PortProbe ProbeOpenPort(SerialDriver& driver, PortHandle probeHandle, const char* portName) {
  PortProbe probe{portName, ProbeOutcome::kSettingsUnreadable, 0};
  if (!driver.QueryLineSettings(probeHandle)) return probe;
  probe.outcome = ProbeOutcome::kNoRate;
  for (int row = 0; row < kRateCount; ++row) {
    if (!driver.TryLineRate(probeHandle, g_rateTable[row].rate)) continue;
    probe.outcome = ProbeOutcome::kTookRate;
    // Rows run from the highest rate down: if row 2 is the first one taken, the flags of row 2 and
    // all rows after it are set, while rows 0 and 1 stay out.
    for (int taken = row; taken < kRateCount; ++taken) probe.rateMask |= g_rateTable[taken].flag;
    break;
  }
  return probe;
}

}  // namespace

PortProbe ProbePort(SerialDriver& driver, const char* portName) {
  const PortHandle probeHandle = driver.OpenPort(portName, true);
  if (probeHandle == INVALID_HANDLE_VALUE) return PortProbe{portName, ProbeOutcome::kNotOpened, 0};
  PortProbe probe = ProbeOpenPort(driver, probeHandle, portName);
  driver.ClosePort(probeHandle);
  return probe;
}

std::vector<PortProbe> ProbeAllPorts(SerialDriver& driver) {
  const std::vector<std::string> names(std::begin(g_portNames), std::end(g_portNames));
  const std::vector<PortReservation> reservations = driver.ReservationsOf(names);
  std::vector<PortProbe> opened;
  // Reservations are matched to names by index; a name beyond the end of that list counts as free
  // and is probed.
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The console, a login's terminal, a port another program holds or has
    // locked: not even looked at.
    if (i < reservations.size() && reservations[i].Reserved()) continue;
    PortProbe probe = ProbePort(driver, names[i].c_str());
    if (probe.outcome != ProbeOutcome::kNotOpened) opened.push_back(std::move(probe));
  }
  return opened;
}

std::vector<std::string> RateNamesOf(std::uint32_t rateMask) {
  std::vector<std::string> names;
  for (const RateEntry& row : g_rateTable) {
    if ((rateMask & row.flag) != 0) names.emplace_back(row.name);
  }
  return names;
}

}  // namespace selkin
