#include "cli/run/MultiRadioRun.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#include "cli/run/OutcomeText.h"
#include "cli/run/RadioUpdate.h"
#include "cli/run/RunEvents.h"
#include "cli/terminal/BenchDisplay.h"
#include "cli/terminal/QueuedOutput.h"
#include "engine/Sleeper.h"
#include "words/DialogTexts.h"

namespace selkin {
namespace {

// As for one radio: how long the last progress may take to drain, and how
// long each output may take once a stop was asked for.
constexpr std::chrono::milliseconds kStoppedOutputWait{500};
constexpr std::chrono::milliseconds kOutputGraceAfterStop{300};

struct PortResult {
  PortEnding ending;
  PortOpenFailure openFailure = PortOpenFailure::kNone;
};

// One port's part of the run, on a thread of its own: the probe, the update
// and its ending, as RunUpdate has them for a single radio.
PortResult UpdateOnePort(std::size_t index, const BenchPort& port, BenchDisplay& display,
                         RunEvents* events, std::atomic<bool>& cancelNoted,
                         const WakeSignal& interrupt) {
  const UpdateRequest& request = port.request;
  SerialDriver& driver = *port.driver;
  PortResult result;
  const RateProbeResult probe = ProbeRates(request, driver);
  if (probe.outcome == RateProbeOutcome::kNotOpened) {
    result.ending = NotOpenedEnding();
    result.openFailure = driver.LastOpenFailure();
  } else if (probe.outcome == RateProbeOutcome::kNoRate) {
    result.ending = NotStartedEnding();
    display.Note(index, "takes none of the rates 115200 to 2400 with 8N1; not started");
  } else {
    if (events) events->PortStarted(request, probe.mask);
    RadioUpdateHooks hooks;
    hooks.progress = [&](const ProgressSnapshot& s) {
      display.Show(index, s);
      if (events) events->Progress(request.portLabel, s);
    };
    hooks.note = [&](const std::string& text) {
      // Every port cancels at once: one line says so for the bench.
      if (text == kCancellingText) {
        if (!cancelNoted.exchange(true)) {
          display.Note("Cancelling: waiting for every update to stop and give its port back...");
        }
        return;
      }
      display.Note(index, text);
    };
    RealSleeper sleeper;
    const RadioUpdateOutcome outcome =
        DriveUpdate(request, probe.mask, driver, sleeper, hooks, interrupt);
    result.ending = UpdateEnding(outcome);
    result.openFailure = driver.LastOpenFailure();
  }
  if (events) events->PortEnded(request.portLabel, result.ending);
  display.Ended(index, result.ending.words);
  return result;
}

// What the user can try for each port that failed, one line each.
std::string AdviceLines(const std::vector<BenchPort>& ports,
                        const std::vector<PortResult>& results) {
  std::string text;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const PortEnding& ending = results[i].ending;
    if (!ending.result || *ending.result == 0 || ending.detail.FromRadio()) continue;
    const std::string advice =
        FailureAdvice(*ending.result, ports[i].request.portLabel, results[i].openFailure);
    if (!advice.empty()) text += ports[i].request.portLabel + ": " + advice + '\n';
  }
  return text;
}

}  // namespace

int RunBench(const std::vector<BenchPort>& ports, const BenchOutput& output,
             const WakeSignal& interrupt) {
  OutputPatience patience(interrupt, kOutputGraceAfterStop);
  std::vector<std::string> names;
  for (const BenchPort& port : ports) names.push_back(port.shortName);
  BenchDisplay display(output.out, output.outIsTerminal, output.err, names, output.traits);

  std::vector<PortResult> results(ports.size());
  std::atomic<bool> cancelNoted{false};
  {
    std::vector<std::thread> threads;
    threads.reserve(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
      threads.emplace_back([&, i] {
        results[i] = UpdateOnePort(i, ports[i], display, output.events, cancelNoted, interrupt);
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  const bool progressWritten = display.Finish(patience, kStoppedOutputWait);

  std::vector<BenchRow> rows;
  bool anyVerified = false;
  int status = 0;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const PortEnding& ending = results[i].ending;
    rows.push_back({ports[i].request.portLabel, ending.words, ending.result, ending.seconds,
                    DescribeFailure(ending.detail)});
    if (ending.result == 0) anyVerified = true;
    if (status == 0 && ending.exitStatus != 0) status = ending.exitStatus;
  }
  std::string text = "\n";
  text += BenchTable(rows);
  text += AdviceLines(ports, results);
  if (anyVerified) {
    text += '\n';
    text += kNormalModeText;
    text += '\n';
  }
  // Given up on after a stop, the progress output must not be written again.
  QueuedOutput queued(progressWritten ? output.out : output.err, "lines of the outcome");
  queued.Stream() << text;
  queued.Finish(patience);
  return status;
}

}  // namespace selkin
