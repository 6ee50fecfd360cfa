#pragma once

#include <string>
#include <vector>

#include "cli/run/FlashRun.h"
#include "cli/run/PortOutcome.h"

namespace selkin {

// The words a run ends with, made from its ports' outcomes.

// One port: after a success the window's words, the steps back to normal mode
// and the time taken; otherwise the report of what failed (the window's
// message, where it failed, the code and what to try).
struct OnePortTelling {
  std::string text;
  bool onOut = false;  // a success goes to the update's output, the rest to the error stream
};
OnePortTelling OnePortOutcomeText(const UpdateRequest& request, const PortOutcome& outcome);

// Several ports: a table of every port's outcome, a line of advice for each
// failure where one helps, and the steps back to normal mode, saying which
// radios they are for and what to do with the others.
std::string BenchOutcomeText(const std::vector<PortRun>& ports,
                             const std::vector<PortOutcome>& outcomes);

// "a", "a and b", "a, b and c".
std::string ListOfNames(const std::vector<std::string>& names);

}  // namespace selkin
