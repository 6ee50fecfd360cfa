/*
 * Gives each listed device a state. SurveyPorts gathers the devices and their users; SurveyDevices
 * then goes through them in order. A reservation settles the state by itself, otherwise a new
 * driver bound to that one device probes it and the outcome is translated into a PortState.
 */
#include "serial/PortSurvey.h"

#include <utility>

#include "serial/PortDiscovery.h"

namespace selkin {

namespace {

SurveyedPort Looked(const SerialDevice& d) {
  SurveyedPort port;
  port.portName = d.portName;
  port.device = d.device;
  port.aliases = d.aliases;
  return port;
}

}  // namespace

std::vector<SurveyedPort> SurveyDevices(const std::vector<SerialDevice>& devices,
                                        const PortUsers& users, const DriverMaker& makeDriver) {
  std::vector<SurveyedPort> ports;
  for (const SerialDevice& d : devices) {
    SurveyedPort port = Looked(d);
    const PortReservation reservation = users.Of(d.device);
    if (reservation.Reserved()) {
      port.state = reservation.state;
      port.holder = reservation.holder;
      ports.push_back(std::move(port));
      continue;
    }
    // The resolver ignores the name it is asked for and returns its own copy of this path, so a
    // device without a COM name can be opened too.
    const std::string device = d.device;
    const std::unique_ptr<SerialDriver> driver =
        makeDriver([device](const char*) { return device; });
    if (!driver) continue;
    const PortProbe probe =
        ProbePort(*driver, d.portName.empty() ? d.device.c_str() : d.portName.c_str());
    switch (probe.outcome) {
      case ProbeOutcome::kNotOpened:
        // The reason is asked of the same driver that tried the open, before it is destroyed at
        // the end of this pass.
        port.openFailure = driver->LastOpenFailure();
        port.holder = driver->LastOpenHolder();
        switch (port.openFailure) {
          case PortOpenFailure::kMissing:
            // Inside the switch, continue acts on the for loop and so skips the push_back; a break
            // would list the vanished device.
            continue;  // gone since it was listed
          case PortOpenFailure::kBusy:
            port.state = PortState::kBusy;
            break;
          case PortOpenFailure::kNotPermitted:
            port.state = PortState::kNotPermitted;
            break;
          default:
            port.state = PortState::kUnusable;
            break;
        }
        break;
      case ProbeOutcome::kSettingsUnreadable:
      case ProbeOutcome::kNoRate:
        port.state = PortState::kUnusable;
        break;
      case ProbeOutcome::kTookRate:
        port.state = PortState::kFree;
        port.rateMask = probe.rateMask;
        break;
    }
    ports.push_back(std::move(port));
  }
  return ports;
}

std::vector<SurveyedPort> SurveyPorts(const DriverMaker& makeDriver, const SystemPlaces& places) {
  const std::vector<SerialDevice> devices = SystemSerialDevices(places);
  if (devices.empty()) return {};
  return SurveyDevices(devices, PortUsers(places), makeDriver);
}

}  // namespace selkin
