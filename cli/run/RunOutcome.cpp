/*
 * Builds the closing text of a run as strings and prints nothing itself. A single port gets either
 * a success text or a failure report, with a flag for the stream it belongs on. A bench gets a
 * table and advice lines first, then paragraphs for the verified ports, those to update again and
 * the missing ones, each left out when its list is empty. The log paths of failed bench updates
 * are put together separately.
 */
#include "cli/run/RunOutcome.h"

#include "cli/options/CliOptions.h"
#include "cli/run/OutcomeText.h"
#include "cli/run/RadioUpdate.h"
#include "cli/terminal/BenchDisplay.h"
#include "cli/terminal/PrintableText.h"
#include "words/DialogTexts.h"

namespace selkin {

std::string ListOfNames(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last name is joined with " and ", the ones between with ", ": of three names, i = 1 adds
    // ", " and i = 2 adds " and ". One name stands alone, and an empty list gives "".
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

std::string PrintablePath(const std::string& path) {
  // Elsewhere a backslash is an ordinary character of a file name, so the whole path is escaped.
  if (NativePortSyntax() != PortSyntax::kWindows) return PrintableText(path);
  // Windows separates a path's parts with backslashes: shown doubled, the path
  // could not be copied from the message. The parts between are escaped.
  std::string text;
  std::size_t from = 0;
  // `from` is where the current part begins. C:\logs\a.txt is cut at 2 and 7 into "C:", "logs" and
  // "a.txt"; the last part has no separator after it and is added after the loop. A path without a
  // backslash goes there whole.
  for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', from)) {
    text += PrintableText(std::string_view(path).substr(from, at - from)) + '\\';
    from = at + 1;
  }
  return text + PrintableText(std::string_view(path).substr(from));
}

std::string LogPathLine(const std::string& path) {
  return "The update's log, to send to whoever helps you: " + PrintablePath(path) + '\n';
}

OnePortTelling OnePortOutcomeText(const UpdateRequest& request, const PortOutcome& outcome,
                                  const std::optional<std::string>& log) {
  const std::string& port = request.portLabel;
  // After a failed update: how the radio is updated again, once, and its log.
  const auto failed = [&log](std::string report) {
    report += UpdateAgainText() + '\n';
    if (log) report += LogPathLine(*log);
    return OnePortTelling{std::move(report), false};
  };
  // Only kUpdated leaves the switch, because it covers verified and failed updates alike. A port
  // without a usable rate and a refused start return without the update-again steps and the log
  // line.
  switch (outcome.kind) {
    case PortOutcome::Kind::kNoRate:
      return {NoRateReport(port), false};
    case PortOutcome::Kind::kStartRefused:
      return {"selkin-flash: the update could not be started\n", false};
    case PortOutcome::Kind::kNotOpened:
      return failed(OpenFailureReport(port, outcome.openFailure));
    case PortOutcome::Kind::kUpdated:
      break;
  }
  if (outcome.Verified()) {
    std::string text = std::string(kCompletedText) + "\n\n" + kNormalModeText + "\n\n";
    // The seconds are held as a double and cast back to the clock's ticks for TimeTakenText; a
    // missing time counts as 0.
    text += TimeTakenText(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(outcome.seconds.value_or(0))));
    // A working rate of 0 is left out of the text.
    if (outcome.workingRate != 0) text += " at " + std::to_string(outcome.workingRate) + " bit/s";
    return {text + '\n', true};
  }
  // An update that ended without a result code is reported as ERR_COMM.
  return failed(FailureReport(outcome.result.value_or(ERR_COMM), port, outcome.openFailure,
                              outcome.detail, outcome.rateFixed));
}

std::string BenchOutcomeText(const std::vector<PortRun>& ports,
                             const std::vector<PortOutcome>& outcomes) {
  std::vector<BenchRow> rows;
  std::string advice;
  // `others`: the radios to update again; `missing`: ports that are not there,
  // so no radio was reached through them; `othersAdvised`: whether a line above
  // says what to do for one of the others.
  std::vector<std::string> verified, others, missing;
  bool othersAdvised = false;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    // Both vectors go by port index, so `outcomes` must have an entry for every port.
    const PortOutcome& outcome = outcomes[i];
    const std::string& port = ports[i].request.portLabel;
    rows.push_back(
        {port, outcome.words, outcome.result, outcome.seconds, DescribeFailure(outcome.detail)});
    const std::string line = AdviceFor(outcome, port);
    if (!line.empty()) advice += port + ": " + line + '\n';
    if (outcome.Verified()) {
      verified.push_back(port);
    } else if (outcome.kind == PortOutcome::Kind::kNotOpened &&
               outcome.openFailure == PortOpenFailure::kMissing) {
      missing.push_back(port);
    } else {
      others.push_back(port);
      othersAdvised = othersAdvised || !line.empty();
    }
  }
  std::string text = "\n";
  text += BenchTable(rows);
  text += advice;
  if (!verified.empty()) {
    text += '\n';
    // When every port was verified, the steps to normal mode need no names and follow the table
    // directly.
    if (!others.empty() || !missing.empty()) {
      text += "The firmware was updated and verified on " + ListOfNames(verified) + ". For " +
              (verified.size() == 1 ? "that radio" : "those radios") + ":\n";
    }
    text += kNormalModeText;
    text += '\n';
  }
  if (!others.empty()) {
    const bool one = others.size() == 1;
    text += '\n';
    text +=
        std::string(one ? "The radio on " : "The radios on ") + ListOfNames(others) +
        (one ? " was not verified and may not start in normal mode: leave it in boot mode "
             : " were not verified and may not start in normal mode: leave them in boot mode ") +
        "(switch S201 ON). ";
    // Pointing at the lines above only where one of them speaks of these radios.
    if (othersAdvised) {
      // With advice for one of two such radios, the text reads "Once what the lines above advise
      // is done, each can be updated again"; advice for a missing port alone leaves it at "Each
      // can be updated again".
      text += std::string("Once what the lines above advise is done, ") + (one ? "it" : "each");
    } else {
      text += one ? "It" : "Each";
    }
    text += std::string(" can be updated again: ") + kUpdateAgainSteps + ".\n";
  }
  if (!missing.empty()) {
    const bool one = missing.size() == 1;
    text += '\n';
    text += std::string(one ? "There is no port " : "There are no ports ") + ListOfNames(missing) +
            ": no radio was reached through " + (one ? "it" : "them") +
            ". Check the name given with --port (selkin-flash --list shows every serial port).\n";
  }
  return text;
}

std::string BenchLogsText(const std::vector<PortRun>& ports,
                          const std::vector<PortOutcome>& outcomes,
                          const std::vector<std::optional<std::string>>& logs) {
  std::string lines;
  for (std::size_t i = 0; i < ports.size() && i < logs.size(); ++i) {
    // Ports whose update was verified or left no log are skipped. The loop also ends with `logs`,
    // so an empty vector gives "".
    if (outcomes[i].Verified() || !logs[i]) continue;
    lines += "  " + ports[i].request.portLabel + ": " + PrintablePath(*logs[i]) + '\n';
  }
  if (lines.empty()) return "";
  return "The failed updates' logs, to send to whoever helps you:\n" + lines;
}

}  // namespace selkin
