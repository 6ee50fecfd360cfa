#pragma once

#include <istream>
#include <optional>
#include <ostream>

namespace selkin {

// Shows the window's preparation steps on `prompt` and waits for Enter. Returns
// nothing when the update may start, otherwise the exit status to end with: a
// usage error when standard input is not a terminal (nobody could answer), or
// "not started" when the user declined or closed the input.
std::optional<int> ConfirmPreparation(std::istream& in, bool inIsTerminal, std::ostream& prompt,
                                      std::ostream& err);

}  // namespace selkin
