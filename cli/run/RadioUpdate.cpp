#include "cli/run/RadioUpdate.h"

#include <atomic>
#include <optional>

#include "cli/port/AdapterLatencyNote.h"
#include "engine/FlashWriter.h"
#include "engine/ThreadedNotify.h"
#include "serial/PortDiscovery.h"
#include "serial/PortTables.h"

namespace selkin {
namespace {

// Turns the engine's timer ticks and completion message into engine calls,
// progress for the hooks and a result for the waiting thread.
class UpdateEvents final : public NotifyHandler {
 public:
  UpdateEvents(CFlashWriter& writer, const RadioUpdateHooks& hooks)
      : writer_(writer), hooks_(hooks) {}

  void OnTimer(unsigned id) override {
    if (id == TIMER_READ) {
      writer_.SignalTimeout();
    } else if (id == TIMER_PROGRESS) {
      ProgressSnapshot s;
      if (writer_.GetProgress(&s.position, &s.maximum, &s.phase) != 0 && hooks_.progress) {
        hooks_.progress(s);
      }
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
  const RadioUpdateHooks& hooks_;
  WakeSignal done_;
  std::atomic<int> result_{ERR_COMM};
};

// Waits for the completion message, turning an interrupt into a cancel request.
// A cancel asked for once after a successful Start is never lost, and it is
// asked for before anything is shown: the note only queues, but the cancel comes
// first. The interrupt is left raised, so that what is then still to be written
// waits only briefly.
void WaitForCompletion(CFlashWriter& writer, const UpdateEvents& events,
                       const WakeSignal& interrupt, const RadioUpdateHooks& hooks) {
  for (;;) {
    const int raised = WaitForEither(events.Done(), interrupt, std::nullopt);
    if (raised == 0) return;
    if (raised == 1) break;
  }
  writer.RequestCancel();
  if (hooks.note) hooks.note(kCancellingText);
  // The engine looks at the cancel after every byte and every wait, so the
  // message comes soon; the bound only makes the wait one of many.
  while (!events.Done().Wait(std::chrono::hours(1))) {
  }
}

}  // namespace

RateProbeResult ProbeRates(const UpdateRequest& request, SerialDriver& driver) {
  RateProbeResult result;
  if (request.rateName != kAutoRateName) return result;
  const PortProbe probe = ProbePort(driver, request.portName.c_str());
  result.mask = probe.rateMask;
  if (probe.outcome == ProbeOutcome::kNotOpened) {
    result.outcome = RateProbeOutcome::kNotOpened;
  } else if (!probe.IsUsable()) {
    result.outcome = RateProbeOutcome::kNoRate;
  }
  return result;
}

std::string NoRateReport(const std::string& portLabel) {
  return "selkin-flash: " + portLabel +
         " takes none of the rates 115200 to 2400 with 8 data bits, no parity and one "
         "stop bit; not started\n";
}

RadioUpdateOutcome DriveUpdate(const UpdateRequest& request, std::uint32_t mask,
                               SerialDriver& driver, Sleeper& sleeper,
                               const RadioUpdateHooks& hooks, const WakeSignal& interrupt) {
  // Destroyed in reverse: the notifier stops delivering before the events and
  // the engine it calls go away; the engine joins its (finished) worker last.
  AdapterLatencyNote latencyNote(driver, request.device, [&hooks](const std::string& text) {
    if (hooks.note) hooks.note(text);
  });
  CFlashWriter writer(latencyNote, sleeper);
  UpdateEvents events(writer, hooks);
  ThreadedNotify notify(events);

  RadioUpdateOutcome outcome;
  const auto started = std::chrono::steady_clock::now();
  if (writer.Start(&notify, request.portName.c_str(), request.rateName.c_str(), mask) == 0) {
    return outcome;
  }
  outcome.started = true;
  WaitForCompletion(writer, events, interrupt, hooks);
  outcome.elapsed = std::chrono::steady_clock::now() - started;
  outcome.result = events.Result();
  outcome.linkRate = writer.LinkRate();
  outcome.workingRate = writer.WorkingRate();
  ProgressSnapshot last;
  if (writer.GetProgress(&last.position, &last.maximum, &last.phase) != 0)
    outcome.phase = last.phase;
  if (outcome.result != 0) {
    // The worker wrote the detail before its completion message, which has been handled.
    outcome.detail = writer.GetFailureDetail();
    if (outcome.detail.result != outcome.result) outcome.detail = FailureDetail{};
  }
  return outcome;
}

}  // namespace selkin
