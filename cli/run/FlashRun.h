#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "cli/process/OutputPatience.h"
#include "cli/terminal/TerminalTraits.h"
#include "engine/Sleeper.h"
#include "serial/SerialDriver.h"
#include "serial/WakeSignal.h"

namespace selkin {

class RunEvents;

struct UpdateRequest {
  std::string portName;   // COM1..COM16, as the engine receives it
  std::string portLabel;  // how messages name the port to the user
  std::string device;     // the device the port name stands for; empty when unknown
  std::string rateName;   // "Auto" or one of the seven rate names
};

struct RunOutput {
  std::ostream& out;
  std::ostream& err;
  bool outIsTerminal;
  // The trace writes to the terminal that shows the progress: its lines would
  // tear a bar redrawn in place, so each phase gets one line instead.
  bool traceOnSameTerminal = false;
  // With --trace: takes a line for the trace (where a failed update stopped).
  std::function<void(const std::string&)> traceNote;
  // With --trace: called once the port is given back, before the outcome is
  // told, so that the trace is out before it; waits for the trace as long as
  // the patience given allows.
  std::function<void(const OutputPatience&)> traceEnd;
  // A line told before the progress (e.g. which radio is updated), written as
  // the progress is: never by the caller's thread.
  std::string opening;
  // With --json: told every step of the run, for a script to read.
  RunEvents* events = nullptr;
  // On a terminal that redraws the progress: its width, as it is at each redraw.
  TerminalTraits traits = {};
};

// Runs one update through `driver` and tells its outcome; returns the exit
// status. With "Auto" the rate mask comes from probing the port first, as the
// window does when a port is picked. `interrupt` is raised (e.g. by SIGINT)
// to cancel: the update is cancelled and this returns only after the engine has
// restored and closed the port and reported ERR_CANCELLED (or its result, when
// it had already ended). Raised at any moment, it also bounds how long the
// outcome waits for outputs that do not drain; it is never cleared here.
int RunUpdate(const UpdateRequest& request, SerialDriver& driver, Sleeper& sleeper,
              const RunOutput& output, const WakeSignal& interrupt);

}  // namespace selkin
