#pragma once

#include "cli/options/CliOptions.h"
#include "serial/WakeSignal.h"

namespace selkin {

// selkin-flash's update, of one port or of several at once (a bench): checks
// every port (a port given twice, stand-in images on a real serial port), asks
// once, then runs them all (RunPorts). With --json every way it ends, also
// before any update, is a record. `interrupt` is the process's stop signal.
// Returns the exit status.
int RunUpdateCommand(const CliOptions& options, const WakeSignal& interrupt);

}  // namespace selkin
