#pragma once

#include <ostream>
#include <string>

#include "cli/cable/CableCheck.h"
#include "cli/options/CliOptions.h"
#include "cli/record/JsonRecord.h"
#include "serial/SerialDriver.h"
#include "serial/WakeSignal.h"

namespace selkin {

struct CableCheckRequest {
  std::string portName;   // COM1..COM16, as the driver's resolver takes it
  std::string portLabel;  // how messages name the port to the user
  std::string givenPort;  // the port as the user named it, byte for byte
  std::string device;     // the device it stands for; empty when unknown
  // How the record names the port: the label with the name's own bytes.
  std::string recordLabel;
};

struct CableCheckOutput {
  // The table and the conclusion (standard output, or standard error with --json).
  std::ostream& human;
  // With --json: the run's record, which takes an event for each step; null otherwise.
  JsonRecord* record = nullptr;
  PortSyntax syntax = NativePortSyntax();
};

// Runs the cable check through `driver` and tells its results as they come:
// a row per rate, the turnaround, the time an update would take and the
// conclusion. Returns the exit status (see CableReport.h). `stop` cancels; the
// port is given back first.
int RunCableCheck(const CableCheckRequest& request, SerialDriver& driver,
                  const CableCheckOutput& output, const WakeSignal& stop,
                  const CableCheckHooks& hooks = {});

}  // namespace selkin
