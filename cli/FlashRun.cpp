#include "cli/FlashRun.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "cli/AdapterLatencyNote.h"
#include "cli/CliOptions.h"
#include "cli/OutcomeText.h"
#include "cli/ProgressDisplay.h"
#include "cli/QueuedOutput.h"
#include "engine/FlashWriter.h"
#include "engine/ThreadedNotify.h"
#include "serial/PortDiscovery.h"
#include "serial/PortTables.h"
#include "words/DialogTexts.h"

namespace selkin {
namespace {

// How long a failure's report waits for progress output that does not drain
// (a stopped terminal, a pipe nobody reads); the report goes to the error stream.
constexpr std::chrono::milliseconds kStoppedOutputWait{500};
// Once the user has asked the program to stop, how long each of the outputs
// still to be written (progress, trace, outcome) may take at most.
constexpr std::chrono::milliseconds kOutputGraceAfterStop{300};

// Turns the engine's timer ticks and completion message into engine calls,
// progress lines and a result for the main thread.
class UpdateEvents final : public NotifyHandler {
 public:
  UpdateEvents(CFlashWriter& writer, ProgressDisplay& display)
      : writer_(writer), display_(display) {}

  void OnTimer(unsigned id) override {
    if (id == TIMER_READ) {
      writer_.SignalTimeout();
    } else if (id == TIMER_PROGRESS) {
      ProgressSnapshot s;
      if (writer_.GetProgress(&s.position, &s.maximum, &s.phase) != 0) display_.Show(s);
    }
  }

  void OnMessage(unsigned message, std::intptr_t wParam, std::intptr_t) override {
    if (message != WM_UPDATE_DONE && message != WM_UPDATE_FAILED) return;
    result_.store(message == WM_UPDATE_DONE ? 0 : static_cast<int>(wParam));
    done_.Notify();
  }

  const WakeSignal& Done() const { return done_; }
  int Result() const { return result_.load(); }

 private:
  CFlashWriter& writer_;
  ProgressDisplay& display_;
  WakeSignal done_;
  std::atomic<int> result_{ERR_COMM};
};

// Waits for the completion message, turning an interrupt into a cancel request.
// A cancel asked for once after a successful Start is never lost, and it is
// asked for before anything is shown: the note only queues, but the cancel comes
// first. The interrupt is left raised, so that what is then still to be written
// waits only briefly.
void WaitForCompletion(CFlashWriter& writer, const UpdateEvents& events,
                       const WakeSignal& interrupt, ProgressDisplay& display) {
  for (;;) {
    const int raised = WaitForEither(events.Done(), interrupt, std::nullopt);
    if (raised == 0) return;
    if (raised == 1) break;
  }
  writer.RequestCancel();
  display.Note("Cancelling: waiting for the update to stop and give the port back...");
  // The engine looks at the cancel after every byte and every wait, so the
  // message comes soon; the bound only makes the wait one of many.
  while (!events.Done().Wait(std::chrono::hours(1))) {
  }
}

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
  // The rate mask the window would hold after the user picked this port: the
  // probe's flags, or empty when the port took none of them.
  std::uint32_t mask = 0;
  if (request.rateName == kAutoRateName) {
    const PortProbe probe = ProbePort(driver, request.portName.c_str());
    mask = probe.rateMask;
    if (!probe.IsUsable() && output.traceEnd) output.traceEnd(patience);
    if (probe.outcome == ProbeOutcome::kNotOpened) {
      // Even if the update's own open then succeeded (the port was busy only for
      // a moment), "Auto" would have no rate to choose from and the update would
      // fail after the boot upload. Stop now, as that open would have.
      Tell(output.err, OpenFailureReport(request.portLabel, driver.LastOpenFailure()), patience);
      return ExitStatusForResult(ERR_PORT_OPEN);
    }
    if (!probe.IsUsable()) {
      Tell(output.err,
           "selkin-flash: " + request.portLabel +
               " takes none of the rates 115200 to 2400 with 8 data bits, no parity and one "
               "stop bit; not started\n",
           patience);
      return kExitNotStarted;
    }
  }

  ProgressDisplay display(output.out, output.outIsTerminal && !output.traceOnSameTerminal,
                          output.err);
  if (!output.opening.empty()) display.Note(output.opening);
  // Destroyed in reverse: the notifier stops delivering before the events and
  // the engine it calls go away; the engine joins its (finished) worker last.
  AdapterLatencyNote latencyNote(driver, request.device,
                                 [&display](const std::string& text) { display.Note(text); });
  CFlashWriter writer(latencyNote, sleeper);
  UpdateEvents events(writer, display);
  ThreadedNotify notify(events);

  const auto started = std::chrono::steady_clock::now();
  if (writer.Start(&notify, request.portName.c_str(), request.rateName.c_str(), mask) == 0) {
    if (output.traceEnd) output.traceEnd(patience);
    Tell(output.err, "selkin-flash: the update could not be started\n", patience);
    return kExitNotStarted;
  }
  WaitForCompletion(writer, events, interrupt, display);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  const int result = events.Result();
  // A success is told on the progress output, so it waits for it; a failure is
  // told on the error stream and only gives the progress a moment to drain.
  const bool progressWritten =
      display.Finish(patience, result == 0 ? std::nullopt : std::optional(kStoppedOutputWait));
  if (result == 0) {
    if (output.traceEnd) output.traceEnd(patience);
    // Given up on after a stop, the progress output must not be written again.
    Tell(progressWritten ? output.out : output.err,
         std::string(kCompletedText) + "\n\n" + kNormalModeText + "\n\n" + TimeTakenText(elapsed) +
             '\n',
         patience);
  } else {
    // The worker wrote the detail before its completion message, which has been handled.
    FailureDetail detail = writer.GetFailureDetail();
    if (detail.result != result) detail = FailureDetail{};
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
