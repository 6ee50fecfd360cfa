#include "cli/run/FlashRun.h"

#include <chrono>
#include <optional>

#include "cli/options/CliOptions.h"
#include "cli/run/OutcomeText.h"
#include "cli/run/RadioUpdate.h"
#include "cli/run/RunEvents.h"
#include "cli/terminal/ProgressDisplay.h"
#include "cli/terminal/QueuedOutput.h"
#include "words/DialogTexts.h"

namespace selkin {
namespace {

// How long a failure's report waits for progress output that does not drain
// (a stopped terminal, a pipe nobody reads); the report goes to the error stream.
constexpr std::chrono::milliseconds kStoppedOutputWait{500};
// Once the user has asked the program to stop, how long each of the outputs
// still to be written (progress, trace, outcome) may take at most.
constexpr std::chrono::milliseconds kOutputGraceAfterStop{300};

// Writes `text` to `target` from a thread of its own, so that an output that
// does not drain holds the caller only as long as `patience` allows.
void Tell(std::ostream& target, const std::string& text, const OutputPatience& patience) {
  QueuedOutput queued(target, "lines of the outcome");
  queued.Stream() << text;
  queued.Finish(patience);
}

}  // namespace

int RunUpdate(const UpdateRequest& request, SerialDriver& driver, Sleeper& sleeper,
              const RunOutput& output, const WakeSignal& interrupt) {
  OutputPatience patience(interrupt, kOutputGraceAfterStop);
  const RateProbeResult probe = ProbeRates(request, driver);
  if (probe.outcome != RateProbeOutcome::kUsable && output.traceEnd) output.traceEnd(patience);
  if (probe.outcome == RateProbeOutcome::kNotOpened) {
    // Even if the update's own open then succeeded (the port was busy only for
    // a moment), "Auto" would have no rate to choose from and the update would
    // fail after the boot upload. Stop now, as that open would have.
    if (output.events) output.events->PortEnded(request.portLabel, NotOpenedEnding());
    Tell(output.err, OpenFailureReport(request.portLabel, driver.LastOpenFailure()), patience);
    return ExitStatusForResult(ERR_PORT_OPEN);
  }
  if (probe.outcome == RateProbeOutcome::kNoRate) {
    if (output.events) output.events->PortEnded(request.portLabel, NotStartedEnding());
    Tell(output.err, NoRateReport(request.portLabel), patience);
    return kExitNotStarted;
  }

  ProgressDisplay display(output.out, output.outIsTerminal && !output.traceOnSameTerminal,
                          output.err, output.traits);
  if (!output.opening.empty()) display.Note(output.opening);
  if (output.events) output.events->PortStarted(request, probe.mask);
  RadioUpdateHooks hooks;
  hooks.progress = [&](const ProgressSnapshot& s) {
    display.Show(s);
    if (output.events) output.events->Progress(request.portLabel, s);
  };
  hooks.note = [&display](const std::string& text) { display.Note(text); };
  const RadioUpdateOutcome outcome =
      DriveUpdate(request, probe.mask, driver, sleeper, hooks, interrupt);
  if (output.events) output.events->PortEnded(request.portLabel, UpdateEnding(outcome));
  if (!outcome.started) {
    display.Finish(patience, kStoppedOutputWait);
    if (output.traceEnd) output.traceEnd(patience);
    Tell(output.err, "selkin-flash: the update could not be started\n", patience);
    return kExitNotStarted;
  }
  const int result = outcome.result;
  // A success is told on the progress output, so it waits for it; a failure is
  // told on the error stream and only gives the progress a moment to drain.
  const bool progressWritten =
      display.Finish(patience, result == 0 ? std::nullopt : std::optional(kStoppedOutputWait));
  if (result == 0) {
    if (output.traceEnd) output.traceEnd(patience);
    // Given up on after a stop, the progress output must not be written again.
    Tell(progressWritten ? output.out : output.err,
         std::string(kCompletedText) + "\n\n" + kNormalModeText + "\n\n" +
             TimeTakenText(outcome.elapsed) + '\n',
         patience);
  } else {
    const FailureDetail& detail = outcome.detail;
    if (output.traceNote && detail.cause != FailureCause::kNone) {
      output.traceNote(DescribeFailure(detail));
    }
    if (output.traceEnd) output.traceEnd(patience);
    // The engine's open was the driver's last: its reason is the one to tell.
    Tell(output.err, FailureReport(result, request.portLabel, driver.LastOpenFailure(), detail),
         patience);
  }
  return ExitStatusForResult(result);
}

}  // namespace selkin
