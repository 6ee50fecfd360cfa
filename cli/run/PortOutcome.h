#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/run/RadioUpdate.h"
#include "engine/FailureDetail.h"
#include "serial/SerialDriver.h"

namespace selkin {

// How one port's part of a run ended. A run of one port and a bench of many
// end their ports alike: the record, the advice and the exit status are made
// from this alone.
struct PortOutcome {
  enum class Kind {
    kUpdated,       // the engine ran; `result` is its result code (0: verified)
    kNotOpened,     // the port could not be opened before the update (ERR_PORT_OPEN)
    kNoRate,        // the port opened but took none of the rates: not started
    kStartRefused,  // the engine refused the request: not started
  };
  Kind kind = Kind::kUpdated;
  // The result code (0 after a success, ERR_PORT_OPEN for kNotOpened); empty
  // when no update ran.
  std::optional<int> result;
  int exitStatus = 0;    // what this port alone would end the program with
  std::string words;     // the window's words for it
  FailureDetail detail;  // where it failed, when that is known
  // Why the port could not be opened, where it could not (also by the engine's own open).
  PortOpenFailure openFailure = PortOpenFailure::kNone;
  std::optional<double> seconds;  // from the engine's start to its end, when it ran
  std::uint32_t linkRate = 0;     // the rates the engine settled on; 0 where it did not get there
  std::uint32_t workingRate = 0;
  bool rateFixed = false;  // a rate was given, not "Auto": the advice for a refused rate differs

  bool Verified() const { return kind == Kind::kUpdated && result == 0; }
};

PortOutcome NotOpenedOutcome(PortOpenFailure why);
PortOutcome NoRateOutcome();
// The engine's outcome; `openFailure` is the driver's word on the engine's own open.
PortOutcome UpdateOutcome(const RadioUpdateOutcome& outcome, PortOpenFailure openFailure,
                          bool rateFixed = false);

// What the user can try about `outcome`, one sentence or ""; `port` names the
// port as messages do. The one set of rules for every run: nothing for a
// success or a failure that is not on the line (a programming unit that does
// not fit the image); for the rest what to try: a looped cable's echo, the
// port's own reason for an open that failed, a rate the radio refused, and so
// on.
std::string AdviceFor(const PortOutcome& outcome, const std::string& port);

// The name a script reads for why a port could not be opened ("busy",
// "missing", ...); nullptr for kNone.
const char* OpenFailureName(PortOpenFailure why);

}  // namespace selkin
