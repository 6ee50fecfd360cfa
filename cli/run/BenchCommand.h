#pragma once

#include "cli/options/CliOptions.h"
#include "serial/WakeSignal.h"

namespace selkin {

// selkin-flash with --port repeated: checks every port, asks once, then
// updates one radio per port at the same time (RunBench). `interrupt` is the
// process's stop signal. Returns the exit status.
int UpdateBench(const CliOptions& options, const WakeSignal& interrupt);

}  // namespace selkin
