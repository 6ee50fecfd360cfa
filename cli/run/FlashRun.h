#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/process/OutputPatience.h"
#include "cli/terminal/TerminalTraits.h"
#include "engine/Sleeper.h"
#include "serial/SerialDriver.h"
#include "serial/WakeSignal.h"

namespace selkin {

class PortLog;
class RunEvents;
class RunLogs;
struct PortOutcome;

struct UpdateRequest {
  std::string portName;   // COM1..COM16, as the engine receives it
  std::string portLabel;  // how messages name the port to the user (printable)
  std::string device;     // the device the port name stands for; empty when unknown
  std::string rateName;   // "Auto" or one of the seven rate names
  // How the record names the port: the label's own bytes, unescaped; the
  // label when empty.
  std::string recordLabel;
  const std::string& RecordLabel() const { return recordLabel.empty() ? portLabel : recordLabel; }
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
  // With --trace: called once every port is given back, before the outcome is
  // told, so that the trace is out before it; waits for the trace as long as
  // the patience given allows.
  std::function<void(const OutputPatience&)> traceEnd;
  // A line told before the progress (e.g. which radio is updated), written as
  // the progress is: never by the caller's thread.
  std::string opening;
  // With --json: told every step of the run, for a script to read.
  RunEvents* events = nullptr;
  // Where the ports' update logs go (none with --no-log): a log that could not
  // be written is said once on `err` once the outcome is told.
  RunLogs* logs = nullptr;
  // On a terminal that redraws the progress: its width, as it is at each redraw.
  TerminalTraits traits = {};
};

// One port of a run: what its update asks for and the driver chain of its own
// that reaches its port.
struct PortRun {
  UpdateRequest request;
  SerialDriver* driver = nullptr;
  std::string shortName;  // how a bench's line names it
  // Set when the port already ended before the run (it did not open when it
  // was judged): it is not run, and ends with the others.
  std::shared_ptr<const PortOutcome> endedBefore;
  // The port's update log, fed by `driver` (which passes through its
  // LogFeedingDriver), or none.
  PortLog* log = nullptr;
};

// Updates every port's radio at the same time, each with an engine of its
// own, and tells the outcome; returns the exit status: 0 when every radio was
// verified, otherwise the status of the first port, in the order given, that
// was not. A radio that fails, goes silent or vanishes ends only its own
// update. With "Auto" a port's rate mask comes from probing it first, as the
// window does when a port is picked.
//
// One port and many go the same way: the same probe, record, log, advice and
// exit status. Only what is shown differs: one port gets a progress line and
// the outcome in the window's words (a success on `out`, a failure's report on
// `err`, with how the radio is updated again and where its log is); several
// get a line each, then a table with a line of advice for each failure, the
// steps back to normal mode for the radios verified, how the others are
// updated again and where their logs are.
//
// `interrupt` is raised (e.g. by SIGINT) to cancel: every update is cancelled
// and this returns only after each engine has restored and closed its port
// and reported ERR_CANCELLED (or its result, when it had already ended).
// Raised at any moment, it also bounds how long the outcome waits for outputs
// that do not drain; it is never cleared here.
int RunPorts(const std::vector<PortRun>& ports, Sleeper& sleeper, const RunOutput& output,
             const WakeSignal& interrupt);

// A run of the one port `request` names, through `driver`.
int RunUpdate(const UpdateRequest& request, SerialDriver& driver, Sleeper& sleeper,
              const RunOutput& output, const WakeSignal& interrupt);

}  // namespace selkin
