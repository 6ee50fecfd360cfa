#pragma once

#include <string>

#include "cli/CliOptions.h"

namespace selkin {

// Why selkin-flash will not start the update that `options` asks for on
// `device` (the port's device path): one line without the program name, or
// empty when it may start. A build that carries stand-in data sends it to a
// real serial port only when the user gave --allow-standin-data; the simulated
// radio and any pseudo-terminal take it without asking.
std::string StandInRefusal(const CliOptions& options, const std::string& device);

}  // namespace selkin
