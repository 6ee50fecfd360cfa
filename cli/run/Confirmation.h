#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>

namespace selkin {

// Shows the window's preparation steps on `prompt` and waits for Enter. Returns
// nothing when the update may start, otherwise the exit status to end with: a
// usage error when standard input is not a terminal (nobody could answer), or
// "not started" when the user declined or closed the input.
// `radios`, when given, is a line that names every port to be updated.
std::optional<int> ConfirmPreparation(std::istream& in, bool inIsTerminal, std::ostream& prompt,
                                      std::ostream& err, const std::string& radios = "");

// A stop that came as the answer was given still declines (the user pressed
// Enter and Ctrl-C at once): says so and returns the status for "n".
int DeclineAfterStop(std::ostream& err);

}  // namespace selkin
