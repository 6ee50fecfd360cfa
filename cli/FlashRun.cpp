#include "cli/FlashRun.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "cli/CliOptions.h"
#include "cli/OutcomeText.h"
#include "cli/ProgressDisplay.h"
#include "engine/FlashWriter.h"
#include "engine/ThreadedNotify.h"
#include "serial/PlainPortList.h"
#include "serial/PortDiscovery.h"
#include "serial/PortTables.h"

namespace selkin {
namespace {

// A cancel requested before the worker has cleared its flags is lost (the
// worker clears them when it starts), so while a cancel is wanted it is asked
// for again at this period until the update ends.
constexpr int kCancelRepeatMs = 200;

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

// Waits for the completion message, turning interrupts into cancel requests.
void WaitForCompletion(CFlashWriter& writer, const UpdateEvents& events,
                       const WakeSignal& interrupt, ProgressDisplay& display) {
  bool cancelling = false;
  for (;;) {
    const std::optional<std::chrono::milliseconds> bound =
        cancelling ? std::optional(std::chrono::milliseconds(kCancelRepeatMs)) : std::nullopt;
    const int raised = WaitForEither(events.Done(), interrupt, bound);
    if (raised == 0) return;
    if (raised == 1) {
      interrupt.Clear();
      if (!cancelling) {
        cancelling = true;
        display.Note("Cancelling: waiting for the update to stop and give the port back...");
      }
    }
    if (cancelling) writer.RequestCancel();
  }
}

// The rate mask the window would hold after the user picked this port: the
// probe's flags, or empty when the port cannot be opened for a probe.
// Returns false only when the port opened but took none of the rates.
bool ProbeRateMask(SerialDriver& driver, const std::string& portName, std::uint32_t& mask) {
  PlainPortList ports;
  PlainPortList rates;
  PortDiscovery discovery(driver, ports, rates);
  mask = 0;
  const PortHandle probe = driver.OpenPort(portName.c_str(), true);
  if (probe == INVALID_HANDLE_VALUE) return true;  // the update's own open reports it
  const int took = discovery.ProbePortRates(probe);
  driver.ClosePort(probe);
  mask = discovery.m_dwRateMask;
  return took != 0;
}

}  // namespace

int RunUpdate(const UpdateRequest& request, SerialDriver& driver, Sleeper& sleeper,
              const RunOutput& output, const WakeSignal& interrupt) {
  std::uint32_t mask = 0;
  if (request.rateName == kAutoRateName && !ProbeRateMask(driver, request.portName, mask)) {
    output.err << "selkin-flash: " << request.portLabel
               << " takes none of the rates 115200 to 2400 with 8 data bits, no parity and one "
                  "stop bit; not started\n";
    return kExitNotStarted;
  }

  ProgressDisplay display(output.out, output.outIsTerminal);
  // Destroyed in reverse: the notifier stops delivering before the events and
  // the engine it calls go away; the engine joins its (finished) worker last.
  CFlashWriter writer(driver, sleeper);
  UpdateEvents events(writer, display);
  ThreadedNotify notify(events);

  const auto started = std::chrono::steady_clock::now();
  if (writer.Start(&notify, request.portName.c_str(), request.rateName.c_str(), mask) == 0) {
    output.err << "selkin-flash: the update could not be started\n";
    return kExitNotStarted;
  }
  WaitForCompletion(writer, events, interrupt, display);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  display.Finish();

  const int result = events.Result();
  if (result == 0) {
    output.out << SuccessText() << "\n\n"
               << ReturnToNormalText() << "\n\n"
               << TimeTakenText(elapsed) << '\n'
               << std::flush;
  } else {
    // The engine's open was the driver's last: its reason is the one to tell.
    output.err << FailureReport(result, request.portLabel, driver.LastOpenFailure()) << std::flush;
  }
  return ExitStatusForResult(result);
}

}  // namespace selkin
