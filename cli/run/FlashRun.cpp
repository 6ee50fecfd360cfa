#include "cli/run/FlashRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "cli/log/PortLog.h"
#include "cli/log/RunLogs.h"
#include "cli/run/PortOutcome.h"
#include "cli/run/RadioUpdate.h"
#include "cli/run/RunDisplay.h"
#include "cli/run/RunEvents.h"
#include "cli/run/RunOutcome.h"
#include "cli/terminal/PrintableText.h"
#include "cli/terminal/QueuedOutput.h"
#include "serial/PortTables.h"
#include "updatelog/LogDestination.h"

namespace selkin {
namespace {

// How long a failure's report waits for progress output that does not drain
// (a stopped terminal, a pipe nobody reads); the report goes to the error stream.
constexpr std::chrono::milliseconds kStoppedOutputWait{500};
// Once the user has asked the program to stop, how long each of the outputs
// still to be written (progress, trace, outcome) may take at most.
constexpr std::chrono::milliseconds kOutputGraceAfterStop{300};

// Writes `text` to `target` from a thread of its own, so that an output that
// does not drain holds the caller only as long as `patience` allows. An
// outcome that `target` refuses (a full disk, a closed pipe) goes to `err`
// instead, after a line that says so: a success must not be lost without a word.
void Tell(std::ostream& target, std::ostream& err, const std::string& text,
          const OutputPatience& patience) {
  QueuedOutput queued(target, "lines of the outcome",
                      &target == &err ? OutputFailureNote{}
                                      : OutputFailureNote{&err, "the outcome on standard output",
                                                          "; here it is instead:", true});
  queued.Stream() << text;
  queued.Finish(patience);
}

// "115200, 57600 and 38400 bit/s": the rates of a probe's mask, highest first.
std::string RatesText(std::uint32_t mask) {
  std::vector<std::string> rates;
  for (const RateEntry& row : g_rateTable) {
    if ((mask & row.flag) != 0) rates.push_back(std::to_string(row.rate));
  }
  return ListOfNames(rates) + " bit/s";
}

// `text`, after `line` when a cancel was told that came too late for an update.
std::string TooLateNoted(bool tooLate, const char* line, const std::string& text) {
  return tooLate ? line + std::string("\n") + text : text;
}

// One port's part of the run, on a thread of its own: the probe, the update
// and its outcome.
PortOutcome UpdateOnePort(std::size_t index, const PortRun& port, Sleeper& sleeper,
                          RunDisplay& display, RunEvents* events, std::atomic<bool>& cancelNoted,
                          const WakeSignal& interrupt) {
  const UpdateRequest& request = port.request;
  SerialDriver& driver = *port.driver;
  const RateProbeResult probe = ProbeRates(request, driver);
  if (probe.outcome == RateProbeOutcome::kNotOpened) {
    // Even if the update's own open then succeeded (the port was busy only for
    // a moment), "Auto" would have no rate to choose from and the update would
    // fail after the boot upload. Stop now, as that open would have.
    if (port.log) {
      port.log->Note(
          "The port could not be opened to learn the rates it takes; the engine was not started.");
    }
    return NotOpenedOutcome(driver.LastOpenFailure());
  }
  if (probe.outcome == RateProbeOutcome::kNoRate) return NoRateOutcome();
  if (port.log && probe.mask != 0) {
    port.log->Note("The port took " + RatesText(probe.mask) + " when it was probed.");
  }

  if (events) events->PortStarted(request, probe.mask);
  RadioUpdateHooks hooks;
  hooks.progress = [&](const ProgressSnapshot& s) {
    display.Show(index, s);
    if (events) events->Progress(request.RecordLabel(), s);
    if (port.log) port.log->ObservePhase(s.phase);
  };
  hooks.note = [&](const std::string& text) {
    if (port.log) port.log->Note(text);
    // Every port cancels at once: one line says so for the run.
    if (text == kCancellingText) {
      if (!cancelNoted.exchange(true)) display.Cancelling();
      return;
    }
    display.Note(index, text);
  };
  const RadioUpdateOutcome outcome =
      DriveUpdate(request, probe.mask, driver, sleeper, hooks, interrupt);
  if (port.log) port.log->ObservePhase(outcome.phase);
  // The engine's open was the driver's last: its reason is the one to tell.
  return UpdateOutcome(outcome, driver.LastOpenFailure(), request.rateName != kAutoRateName);
}

// The port's update log handed over once it has ended, with the advice the run
// gives; the file written, as text. A port whose update never began (it took no
// rate, the engine refused it) has none.
std::optional<std::string> FinishLog(const PortRun& port, const PortOutcome& outcome,
                                     const std::string& advice, const OutputPatience& patience) {
  if (port.log == nullptr || !outcome.result) return std::nullopt;
  if (outcome.kind != PortOutcome::Kind::kUpdated &&
      outcome.kind != PortOutcome::Kind::kNotOpened) {
    return std::nullopt;
  }
  if (!advice.empty()) port.log->Note("Advice given: " + advice);
  const std::optional<std::filesystem::path> written =
      port.log->Finish(*outcome.result, outcome.detail, outcome.workingRate, patience);
  if (!written) return std::nullopt;
  return PathText(*written);
}

}  // namespace

int RunPorts(const std::vector<PortRun>& ports, Sleeper& sleeper, const RunOutput& output,
             const WakeSignal& interrupt) {
  OutputPatience patience(interrupt, kOutputGraceAfterStop);
  std::vector<std::optional<PortOutcome>> ended(ports.size());
  // Each written by its port's own thread, read once they have all ended.
  std::vector<std::optional<std::string>> logs(ports.size());
  bool anyToRun = false;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (ports[i].endedBefore) {
      ended[i] = *ports[i].endedBefore;
    } else {
      anyToRun = true;
    }
  }
  const auto tellEnded = [&](std::size_t i, RunDisplay* display) {
    const PortOutcome& outcome = *ended[i];
    // The record and the log keep every character of the port's name that is
    // UTF-8, whatever the locale.
    const UpdateRequest& request = ports[i].request;
    const std::string label = request.recordLabel.empty()
                                  ? request.portLabel
                                  : PrintableText(request.recordLabel, ShownCharset::kUtf8);
    const std::string advice = AdviceFor(outcome, label);
    // The record's end names the log, so the log goes first; a slow disk holds
    // up only this port's end, and only briefly.
    logs[i] = FinishLog(ports[i], outcome, advice, patience);
    if (output.events) {
      output.events->PortEnded(request.RecordLabel(), outcome, advice, logs[i]);
    }
    if (display) display->Ended(i, outcome);
  };
  // Said once, after the outcome: the update and its exit status are as they would be.
  const auto tellLogFailure = [&] {
    if (!output.logs) return;
    if (const std::optional<std::string> notice = output.logs->TakeFailureNotice()) {
      Tell(output.err, output.err, "selkin-flash: " + PrintablePath(*notice) + '\n', patience);
    }
  };
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (ended[i]) tellEnded(i, nullptr);
  }

  // Nothing is shown for a run that ends before any update.
  std::unique_ptr<RunDisplay> display;
  std::optional<bool> progressWritten;
  std::atomic<bool> cancelNoted{false};
  if (anyToRun) {
    display = MakeRunDisplay(ports, output);
    for (std::size_t i = 0; i < ports.size(); ++i) {
      if (ended[i]) display->Ended(i, *ended[i]);
    }
    if (!output.opening.empty()) display->Note(output.opening);
    std::vector<std::thread> threads;
    threads.reserve(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
      if (ended[i]) continue;
      threads.emplace_back([&, i] {
        ended[i] =
            UpdateOnePort(i, ports[i], sleeper, *display, output.events, cancelNoted, interrupt);
        tellEnded(i, display.get());
      });
    }
    for (std::thread& thread : threads) thread.join();
  }

  std::vector<PortOutcome> outcomes;
  int status = 0;
  for (const std::optional<PortOutcome>& outcome : ended) {
    outcomes.push_back(*outcome);
    if (status == 0 && outcome->exitStatus != 0) status = outcome->exitStatus;
  }

  if (ports.size() == 1) {
    const PortOutcome& outcome = outcomes.front();
    const OnePortTelling telling = OnePortOutcomeText(ports.front().request, outcome, logs.front());
    // A success is told on the progress output, so it waits for it; a failure is
    // told on the error stream and only gives the progress a moment to drain.
    if (display) {
      progressWritten = display->Finish(
          patience, telling.onOut ? std::nullopt : std::optional(kStoppedOutputWait));
    }
    if (output.traceNote && outcome.kind == PortOutcome::Kind::kUpdated &&
        outcome.detail.cause != FailureCause::kNone) {
      output.traceNote(DescribeFailure(outcome.detail));
    }
    if (output.traceEnd) output.traceEnd(patience);
    // Given up on after a stop, the progress output must not be written again.
    Tell(telling.onOut && progressWritten.value_or(true) ? output.out : output.err, output.err,
         TooLateNoted(cancelNoted && outcome.Verified(), kStopTooLateText, telling.text), patience);
    tellLogFailure();
    return status;
  }

  if (display) progressWritten = display->Finish(patience, kStoppedOutputWait);
  if (output.traceEnd) output.traceEnd(patience);
  const bool anyVerified = std::any_of(outcomes.begin(), outcomes.end(),
                                       [](const PortOutcome& o) { return o.Verified(); });
  Tell(progressWritten.value_or(true) ? output.out : output.err, output.err,
       TooLateNoted(cancelNoted && anyVerified, kStopTooLateForSomeText,
                    BenchOutcomeText(ports, outcomes)),
       patience);
  // Beside the failure itself, on the error stream, as for a run of one.
  if (const std::string told = BenchLogsText(ports, outcomes, logs); !told.empty()) {
    Tell(output.err, output.err, '\n' + told, patience);
  }
  tellLogFailure();
  return status;
}

int RunUpdate(const UpdateRequest& request, SerialDriver& driver, Sleeper& sleeper,
              const RunOutput& output, const WakeSignal& interrupt) {
  PortRun port;
  port.request = request;
  port.driver = &driver;
  port.shortName = request.portLabel;
  return RunPorts({port}, sleeper, output, interrupt);
}

}  // namespace selkin
