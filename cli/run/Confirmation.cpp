/*
 * Asks the user, before an update, whether the radio is prepared, and turns any answer but consent
 * into an exit status.
 */
#include "cli/run/Confirmation.h"

#include <string>

#include "cli/options/CliOptions.h"
#include "words/DialogTexts.h"

namespace selkin {

std::optional<int> ConfirmPreparation(std::istream& in, bool inIsTerminal, std::ostream& prompt,
                                      std::ostream& err, const std::string& radios) {
  // Checked before anything is printed or read, so piped input is never taken as an answer.
  if (!inIsTerminal) {
    err << "selkin-flash: standard input is not a terminal, so nobody can confirm that the "
           "radio is prepared; give --yes to start without asking\n";
    return kExitUsage;
  }
  prompt << kPreparationSteps << "\n\n";
  if (!radios.empty()) prompt << radios << "\n\n";
  prompt << "When you are ready, press Enter to start writing the firmware (Ctrl-C or \"n\" to "
            "stop): "
         << std::flush;
  std::string answer;
  if (!std::getline(in, answer)) {
    // Closed input leaves the cursor on the prompt's line; this ends it.
    prompt << '\n';
    err << "selkin-flash: not started\n";
    return kExitNotStarted;
  }
  // The match is exact: "Y" or "yes " declines.
  if (!answer.empty() && answer != "y" && answer != "yes") {
    err << "selkin-flash: not started\n";
    return kExitNotStarted;
  }
  return std::nullopt;
}

int DeclineAfterStop(std::ostream& err) {
  err << "selkin-flash: not started\n";
  return kExitNotStarted;
}

}  // namespace selkin
