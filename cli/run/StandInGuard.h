#pragma once

#include <string>

#include "cli/options/CliOptions.h"
#include "serial/SerialDriver.h"

namespace selkin {

// What selkin-flash does about this build's images and the port a run names.
enum class StandInVerdict {
  kGoOn,           // real images, the simulated radio, the option given, or not a real port
  kRefused,        // stand-in images and a real serial port: not started
  kPortNotOpened,  // the port would not open, so the run ends as the update's open would
};

// A build that carries stand-in data sends it to a real serial port only when
// the user gave --allow-standin-data; the simulated radio and pseudo-terminals
// take it without asking. Where that matters, the port `options` names is
// opened through `driver` (a probe: nothing is sent) and the handle it gave is
// judged, so what is judged is the device the update would write to. After
// kPortNotOpened the driver's LastOpenFailure says why.
StandInVerdict JudgeStandInPort(const CliOptions& options, SerialDriver& driver);

// The refusal: one line without the program name; `port` names the port as
// messages do.
std::string StandInRefusal(const std::string& port);

}  // namespace selkin
