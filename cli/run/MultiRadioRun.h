#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/run/FlashRun.h"
#include "cli/terminal/TerminalTraits.h"
#include "serial/SerialDriver.h"
#include "serial/WakeSignal.h"

namespace selkin {

class RunEvents;

// One radio of a bench: what its update asks for and the driver chain of its
// own that reaches its port.
struct BenchPort {
  UpdateRequest request;
  SerialDriver* driver = nullptr;
  std::string shortName;  // how its line on the display names it
};

struct BenchOutput {
  std::ostream& out;  // the progress lines and the table
  std::ostream& err;  // where an output that cannot be written is reported
  bool outIsTerminal = false;
  RunEvents* events = nullptr;
  // On a terminal that redraws the progress: its width, as it is at each redraw.
  TerminalTraits traits = {};
};

// Updates every port's radio at the same time, each with an engine of its own,
// as RunUpdate updates one: a radio that fails, goes silent or vanishes ends
// only its own update. `interrupt` raised cancels them all; this returns once
// every port is given back. Then tells a table of the outcomes and, after a
// success, the steps back to normal mode once. Returns 0 when every radio was
// verified, otherwise the exit status of the first port, in the order given,
// that was not.
int RunBench(const std::vector<BenchPort>& ports, const BenchOutput& output,
             const WakeSignal& interrupt);

}  // namespace selkin
