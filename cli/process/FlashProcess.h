#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "cli/terminal/TerminalTraits.h"
#include "serial/PortResolver.h"
#include "serial/SerialDriver.h"
#include "serial/WakeSignal.h"

namespace selkin {

// The parts of the selkin-flash process that differ between platforms; each
// platform's source defines them.

// Keeps a closed pipe on standard output from ending the process mid-update.
void IgnoreBrokenPipes();

// POSIX: SIGINT, SIGTERM and SIGHUP wait (blocked) until CatchInterrupts or
// ReleaseInterrupts instead of taking effect. One that comes before the update
// catches them is then taken as the update's cancel, not lost. Nothing on
// Windows, where Ctrl-C before the handler ends the process.
//
// A stop signal that the process started with ignored stays ignored, here and
// in CatchInterrupts and PromptStop: its caller chose so (nohup, `trap ''
// HUP`, a background job of a script that ignores SIGINT), and an update that
// a dropped ssh session cancelled would leave the radio half written. One the
// process started with blocked is caught as any other.
void HoldInterrupts();
// Gives them back the course they had when the process started (the mask it
// inherited), for a prompt or a run that is no update: a held one takes it now.
void ReleaseInterrupts();

// From here on Ctrl-C (POSIX: SIGINT, SIGTERM and SIGHUP; Windows: Ctrl-C and
// Ctrl-Break through the console's control handler) raises `interrupt`
// instead of ending the process, so that an update is cancelled and the port
// restored and closed first. POSIX: they are unblocked as well, also where the
// process inherited them blocked, and a held one raises `interrupt` now; one
// the process started with ignored is left ignored.
// False, with `why`, when that cannot be arranged.
bool CatchInterrupts(const WakeSignal& interrupt, std::string& why);

// For the length of the confirmation: a stop signal (POSIX: SIGINT, SIGTERM
// and SIGHUP, but one the process started with ignored; Windows: Ctrl-C and
// Ctrl-Break) is taken as "n", not as the end of the process, so that the run
// ends as a declined one, its record finished. Reading Input() ends, as at the
// end of the input, once one came. Nothing of the terminal's settings is
// changed. Ended, they take their course as at the start again (POSIX:
// blocked, where HoldInterrupts was called meanwhile, they stay so).
class PromptStop {
 public:
  PromptStop();
  ~PromptStop();
  PromptStop(const PromptStop&) = delete;
  PromptStop& operator=(const PromptStop&) = delete;

  // Standard input, for the answer.
  std::istream& Input();
  // Whether a stop came.
  bool Stopped() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Whether text may be shown in UTF-8 (POSIX: the locale's character set, as
// the environment names it; Windows: the console's output code page).
bool TextTakesUtf8();

bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

// Standard output for an update. POSIX: straight to the descriptor, never
// through a stdio buffer that could block the process's exit on a stopped
// output. Never destroyed: a progress writer stuck on such an output may still
// hold it while the process ends.
std::ostream& UpdateOutput();

// Whether the trace (on standard error) would land on the terminal that shows
// the progress bar.
bool TraceSharesProgressTerminal();

// The terminal that shows the progress (standard output; with `json`
// standard error, as standard output holds the record), if the progress may
// be redrawn in place on it: one that moves the cursor (POSIX: not
// TERM=dumb; Windows: a console that takes virtual terminal sequences), which
// no other output of the run writes to meanwhile: not the trace (`trace`, on
// standard error), and with `json` not the record, whose lines would break
// into the redrawn ones. Otherwise each phase gets a line.
struct ProgressTerminal {
  bool redraw = false;
  TerminalTraits traits;
};
ProgressTerminal ChooseProgressTerminal(bool json, bool trace);

// The simulated radio that --simulate updates, reached as COM1.
class SimulatedRadioLink {
 public:
  virtual ~SimulatedRadioLink() = default;
  // The driver chain that reaches the radio.
  virtual SerialDriver& Driver() = 0;
  virtual const PortResolver& Resolver() const = 0;
  // Where the radio is, for the user: its pseudo-terminal, or "this program".
  virtual std::string Where() const = 0;
  virtual void Stop() = 0;
};

// POSIX: selkin-radio-sim's server on a pseudo-terminal, through the real
// driver. Windows: the radio inside this process, behind the same pacing.
std::unique_ptr<SimulatedRadioLink> StartSimulatedRadio(bool pace, std::string& error);

}  // namespace selkin
