#include "cli/run/RunOutcome.h"

#include "cli/run/OutcomeText.h"
#include "cli/run/RadioUpdate.h"
#include "cli/terminal/BenchDisplay.h"
#include "words/DialogTexts.h"

namespace selkin {

std::string ListOfNames(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

OnePortTelling OnePortOutcomeText(const UpdateRequest& request, const PortOutcome& outcome) {
  const std::string& port = request.portLabel;
  switch (outcome.kind) {
    case PortOutcome::Kind::kNoRate:
      return {NoRateReport(port), false};
    case PortOutcome::Kind::kStartRefused:
      return {"selkin-flash: the update could not be started\n", false};
    case PortOutcome::Kind::kNotOpened:
      return {OpenFailureReport(port, outcome.openFailure), false};
    case PortOutcome::Kind::kUpdated:
      break;
  }
  if (outcome.Verified()) {
    std::string text = std::string(kCompletedText) + "\n\n" + kNormalModeText + "\n\n";
    text += TimeTakenText(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(outcome.seconds.value_or(0))));
    if (outcome.workingRate != 0) text += " at " + std::to_string(outcome.workingRate) + " bit/s";
    return {text + '\n', true};
  }
  return {
      FailureReport(outcome.result.value_or(ERR_COMM), port, outcome.openFailure, outcome.detail),
      false};
}

std::string BenchOutcomeText(const std::vector<PortRun>& ports,
                             const std::vector<PortOutcome>& outcomes) {
  std::vector<BenchRow> rows;
  std::string advice;
  std::vector<std::string> verified, others;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const PortOutcome& outcome = outcomes[i];
    const std::string& port = ports[i].request.portLabel;
    rows.push_back(
        {port, outcome.words, outcome.result, outcome.seconds, DescribeFailure(outcome.detail)});
    const std::string line = AdviceFor(outcome, port);
    if (!line.empty()) advice += port + ": " + line + '\n';
    (outcome.Verified() ? verified : others).push_back(port);
  }
  std::string text = "\n";
  text += BenchTable(rows);
  text += advice;
  if (!verified.empty()) {
    text += '\n';
    if (!others.empty()) {
      text += "The firmware was updated and verified on " + ListOfNames(verified) + ". For " +
              (verified.size() == 1 ? "that radio" : "those radios") + ":\n";
    }
    text += kNormalModeText;
    text += '\n';
  }
  if (!others.empty()) {
    const bool one = others.size() == 1;
    text += '\n';
    text += std::string(one ? "Leave the radio on " : "Leave the radios on ") +
            ListOfNames(others) + " in boot mode (switch S201 ON) and update " +
            (one ? "it" : "them") + " again once what the lines above advise is done: " +
            (one ? "its firmware was not verified, and it"
                 : "their firmware was not verified, and they") +
            " may not start in normal mode.\n";
  }
  return text;
}

}  // namespace selkin
