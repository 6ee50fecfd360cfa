// selkin-flash: wires the process (arguments, terminal, Ctrl-C, the serial
// driver or the simulated radio) to the selkin_cli library.
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cable/CableCheckRun.h"
#include "cli/options/CliOptions.h"
#include "cli/port/ByteCountingDriver.h"
#include "cli/port/PortListing.h"
#include "cli/port/PortNaming.h"
#include "cli/port/TracingSerialDriver.h"
#include "cli/process/FlashProcess.h"
#include "cli/record/JsonRunEvents.h"
#include "cli/run/BenchCommand.h"
#include "cli/run/Confirmation.h"
#include "cli/run/FlashRun.h"
#include "cli/run/OutcomeText.h"
#include "cli/run/StandInGuard.h"
#include "cli/terminal/PrintableText.h"
#include "cli/terminal/QueuedOutput.h"
#include "engine/FirmwareImages.h"
#include "engine/ResultCodes.h"
#include "engine/Sleeper.h"
#include "serial/PlatformSerialDriver.h"
#include "serial/PortResolver.h"
#include "serial/StandardDescriptors.h"
#include "serial/WakeSignal.h"
#include "version/SelkinVersion.h"

namespace {

using namespace selkin;

// Raised on Ctrl-C. Never destroyed, so an interrupt that arrives while the
// process ends still finds it.
const WakeSignal& InterruptSignal() {
  static const WakeSignal& wake = *new WakeSignal;
  return wake;
}

PortResolver MakeResolver(const std::string& fixedPath) {
  return ResolverFor(fixedPath);
}

std::string PortLabel(const CliOptions& options, const std::string& device) {
  return PortLabelFor({options.portName, options.devicePath, options.givenPort}, device);
}

// Ends the run before anything is asked when this build's stand-in images may
// not go to the port (see StandInGuard): the exit status, once it said why.
std::optional<int> RefuseStandInPort(const CliOptions& options) {
  const PortResolver resolver = MakeResolver(options.devicePath);
  // The chain the update drives the port through, so that the port judged is
  // the one it would open.
  const std::shared_ptr<SerialDriver> driver = MakePlatformSerialDriver(resolver);
  const std::string port = PortLabel(options, resolver(options.portName.c_str()));
  switch (JudgeStandInPort(options, *driver)) {
    case StandInVerdict::kGoOn:
      break;
    case StandInVerdict::kRefused:
      std::cerr << "selkin-flash: " << StandInRefusal(port) << '\n';
      return kExitNotStarted;
    case StandInVerdict::kPortNotOpened:
      std::cerr << OpenFailureReport(port, driver->LastOpenFailure()) << std::flush;
      return ExitStatusForResult(ERR_PORT_OPEN);
  }
  return std::nullopt;
}

// --check-cable: sends no firmware, so no stand-in refusal and no question.
int CheckCableOnPort(const CliOptions& options) {
  const PortResolver resolver = MakeResolver(options.devicePath);
  const std::shared_ptr<SerialDriver> platform = MakePlatformSerialDriver(resolver);
  std::optional<QueuedOutput> traceOutput;
  std::optional<TracingSerialDriver> tracer;
  if (options.trace) {
    traceOutput.emplace(std::cerr, "lines of the trace");
    tracer.emplace(*platform, traceOutput->Stream());
  }
  SerialDriver& driver = tracer ? static_cast<SerialDriver&>(*tracer) : *platform;
  std::string why;
  InterruptSignal();  // made before the first interrupt can need it
  if (!CatchInterrupts(InterruptSignal(), why)) {
    std::cerr << "selkin-flash: cannot catch Ctrl-C: " << why << '\n';
    return kExitNotStarted;
  }
  CableCheckRequest request;
  request.portName = options.portName;
  request.device = resolver(options.portName.c_str());
  request.portLabel = PortLabel(options, request.device);
  request.givenPort = options.givenPort;
  const CableCheckOutput output{options.json ? std::cerr : std::cout,
                                options.json ? &std::cout : nullptr};
  const int status = RunCableCheck(request, driver, output, InterruptSignal());
  if (traceOutput) traceOutput->Finish(OutputPatience{});
  return status;
}

int Run(const CliOptions& options) {
  switch (options.action) {
    case CliAction::kCheckCable:
      return CheckCableOnPort(options);
    case CliAction::kHelp:
      std::cout << UsageText();
      return 0;
    case CliAction::kVersion:
      std::cout << "selkin-flash " << SelkinVersion() << " (" << EmbeddedImageDataDescription()
                << ")\n";
      return 0;
    case CliAction::kList:
    case CliAction::kUpdate:
      break;
  }

  const bool update = options.action == CliAction::kUpdate;
  if (update && options.ports.size() > 1) return UpdateBench(options, InterruptSignal());
  if (update) {
    if (const std::optional<int> status = RefuseStandInPort(options)) return *status;
  }
  if (update && !options.yes) {
    // The question must reach the person who answers it even when standard
    // output goes to a file or a pipe: standard error, unless only standard
    // output is still the terminal.
    // Standard output holds only the record with --json.
    const bool promptOnOut =
        !options.json && !StandardErrorIsTerminal() && StandardOutputIsTerminal();
    std::ostream& prompt = promptOnOut ? std::cout : std::cerr;
    if (auto status = ConfirmPreparation(std::cin, StandardInputIsTerminal(), prompt, std::cerr))
      return *status;
  }
  // From here until the update catches them, a stop signal waits to be taken
  // as its cancel.
  if (update) HoldInterrupts();

  std::string why;
  std::unique_ptr<SimulatedRadioLink> radio;
  std::shared_ptr<SerialDriver> platform;
  PortResolver resolver;
  if (options.simulate) {
    radio = StartSimulatedRadio(options.pace, why);
    if (!radio) {
      ReleaseInterrupts();
      std::cerr << "selkin-flash: the simulated radio could not be started: " << why << '\n';
      return kExitNotStarted;
    }
    resolver = radio->Resolver();
  } else {
    resolver = MakeResolver(options.devicePath);
    platform = MakePlatformSerialDriver(resolver);
  }
  SerialDriver& chain = radio ? radio->Driver() : *platform;
  // The trace is written for every byte by the update's worker, which must
  // never wait for a standard error that is stopped.
  std::optional<QueuedOutput> traceOutput;
  std::optional<TracingSerialDriver> tracer;
  if (options.trace) {
    traceOutput.emplace(std::cerr, "lines of the trace");
    tracer.emplace(chain, traceOutput->Stream());
  }
  // Waits for the trace to be written, for as long as the output takes (the
  // port has been given back by then) and `patience` allows.
  const auto endTrace = [&traceOutput](const OutputPatience& patience) {
    if (traceOutput) traceOutput->Finish(patience);
  };
  SerialDriver& traced = tracer ? static_cast<SerialDriver&>(*tracer) : chain;
  // With --json the record takes standard output, and the text goes to standard error.
  std::optional<JsonRunEvents> record;
  std::optional<ByteCountingDriver> counter;
  if (options.json) {
    std::cout.flush();
    record.emplace(UpdateOutput());
    counter.emplace(traced);
  }
  SerialDriver& driver = counter ? static_cast<SerialDriver&>(*counter) : traced;
  std::ostream& listing = options.json ? std::cerr : std::cout;

  int status;
  if (!update) {
    status = ListPorts(driver, resolver, listing, std::cerr, record ? &*record : nullptr);
    OutputPatience patience;
    endTrace(patience);
  } else {
    UpdateRequest request;
    request.portName = options.portName;
    const std::string device = resolver(options.portName.c_str());
    request.portLabel = PortLabel(options, device);
    request.device = device;
    request.rateName = options.rateName;
    // The update's own output from here on; what stdio still holds goes first
    // (nothing after the question, which reading the answer flushed).
    std::cout.flush();
    std::ostream& out = options.json ? std::cerr : UpdateOutput();
    // From here on every wait of the run ends soon after a stop signal.
    InterruptSignal();  // made before the first interrupt can need it
    if (!CatchInterrupts(InterruptSignal(), why)) {
      ReleaseInterrupts();
      std::cerr << "selkin-flash: cannot catch Ctrl-C: " << why << '\n';
      return kExitNotStarted;
    }
    RealSleeper sleeper;
    // The trace goes to standard error; on the terminal that shows the progress
    // its lines would break into the bar.
    const bool traceOnSameTerminal =
        tracer && (options.json ? StandardErrorIsTerminal() : TraceSharesProgressTerminal());
    const ProgressTerminal terminal = ChooseProgressTerminal(options.json, options.trace);
    RunOutput output{out, std::cerr, terminal.redraw, traceOnSameTerminal, {}, {}, {}};
    output.traits = terminal.traits;
    if (options.simulate) {
      output.opening = "Updating the simulated radio on " + radio->Where() +
                       (options.pace ? ", at real line speed" : "") + ".";
    }
    if (tracer) {
      output.traceNote = [&tracer](const std::string& text) { tracer->Note(text); };
      output.traceEnd = endTrace;
    }
    if (record) {
      record->RunStarted(SelkinVersion(), EmbeddedImageDataDescription(), {request.portLabel});
      record->CountBytes(request.portLabel, *counter);
      output.events = &*record;
    }
    status = RunUpdate(request, driver, sleeper, output, InterruptSignal());
  }
  if (record) {
    record->RunEnded(status);
    record->Finish(OutputPatience(InterruptSignal(), std::chrono::milliseconds(300)));
  }
  if (radio) radio->Stop();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (!selkin::EnsureStandardDescriptors()) return selkin::kExitNotStarted;
  selkin::IgnoreBrokenPipes();

  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParseResult parsed = ParseArguments(args);
  if (!parsed.ok) {
    // The reason may quote what the user typed.
    std::cerr << "selkin-flash: " << PrintableText(parsed.error)
              << "\nTry 'selkin-flash --help'.\n";
    return kExitUsage;
  }
  return Run(parsed.options);
}
