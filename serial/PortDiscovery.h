#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "serial/SerialDriver.h"

namespace selkin {

// What a probe found out about a port. A probe only asks the driver which line
// settings the port takes; it sends and receives nothing, so the radio need not
// be connected or switched on.
enum class ProbeOutcome {
  kNotOpened,           // missing, held by another program, or refused the open
  kSettingsUnreadable,  // opened, but its line settings could not be read
  kNoRate,              // took none of the table's rates
  kTookRate,
};

struct PortProbe {
  std::string portName;
  ProbeOutcome outcome = ProbeOutcome::kNotOpened;
  // The BAUD_* flags the port goes with: the highest table rate it took and
  // every lower one (those are listed on the strength of it, never tried).
  // Empty unless the outcome is kTookRate.
  std::uint32_t rateMask = 0;

  // A port discovery offers: it opens and takes a rate.
  bool IsUsable() const { return outcome == ProbeOutcome::kTookRate; }
};

// Opens `portName` for a probe, tries the table's rates from the highest down
// to the first one the port takes, and closes it again. The port runs at that
// rate with 8 data bits, no parity and one stop bit until then; the close
// gives it back as the open found it (a probe is a look, see SerialDriver).
PortProbe ProbePort(SerialDriver& driver, const char* portName);

// Probes COM1..COM16 once each, in that order, and returns the probe of every
// port that opened, in the same order; the usable ones are those that took a rate.
// A port the driver says must be left alone (SerialDriver::ReservationsOf:
// the console, a login's terminal, one another program holds or has locked)
// is neither opened nor returned.
std::vector<PortProbe> ProbeAllPorts(SerialDriver& driver);

// The names of the table rates in `rateMask`, highest first.
std::vector<std::string> RateNamesOf(std::uint32_t rateMask);

}  // namespace selkin
