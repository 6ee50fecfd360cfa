#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/run/FlashRun.h"
#include "cli/run/PortOutcome.h"

namespace selkin {

// The words a run ends with, made from its ports' outcomes.

// One port: after a success the window's words, the steps back to normal mode
// and the time taken; otherwise the report of what failed (the window's
// message, where it failed, the code and what to try), how the radio is
// updated again and where the update's log is (`log`, when one was written).
struct OnePortTelling {
  std::string text;
  bool onOut = false;  // a success goes to the update's output, the rest to the error stream
};
OnePortTelling OnePortOutcomeText(const UpdateRequest& request, const PortOutcome& outcome,
                                  const std::optional<std::string>& log = std::nullopt);

// Several ports: a table of every port's outcome, a line of advice for each
// failure where one helps, the steps back to normal mode, saying which radios
// they are for, how the others are updated again, once for them all, and
// which ports reached no radio.
std::string BenchOutcomeText(const std::vector<PortRun>& ports,
                             const std::vector<PortOutcome>& outcomes);

// Where the failed updates' logs of a bench are (`logs`: a port's own, where one
// was written), for the error stream; "" when there is none to tell.
std::string BenchLogsText(const std::vector<PortRun>& ports,
                          const std::vector<PortOutcome>& outcomes,
                          const std::vector<std::optional<std::string>>& logs);

// A file's path as messages show it (PrintableText), but with a Windows path's
// separators left as they are.
std::string PrintablePath(const std::string& path);

// The line after a failure's report that says where its log is.
std::string LogPathLine(const std::string& path);

// "a", "a and b", "a, b and c".
std::string ListOfNames(const std::vector<std::string>& names);

}  // namespace selkin
