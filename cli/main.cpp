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
#include "cli/port/PortListing.h"
#include "cli/port/PortNaming.h"
#include "cli/port/TracingSerialDriver.h"
#include "cli/process/FlashProcess.h"
#include "cli/record/JsonRecord.h"
#include "cli/run/OutcomeText.h"
#include "cli/run/UpdateCommand.h"
#include "cli/terminal/PrintableText.h"
#include "cli/terminal/QueuedOutput.h"
#include "engine/FirmwareImages.h"
#include "engine/ResultCodes.h"
#include "serial/ForwardingSerialDriver.h"
#include "serial/PlatformSerialDriver.h"
#include "serial/PortResolver.h"
#include "serial/PortSurvey.h"
#include "serial/PortUsers.h"
#include "serial/StandardDescriptors.h"
#include "serial/StandardOutputText.h"
#include "serial/WakeSignal.h"
#include "version/SelkinVersion.h"
#include "words/AboutTexts.h"
#include "words/DialogTexts.h"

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

// --check-cable: sends no firmware, so no stand-in refusal and no question.
int CheckCableOnPort(const CliOptions& options) {
  const PortResolver resolver = MakeResolver(options.devicePath);
  const std::shared_ptr<SerialDriver> platform = MakePlatformSerialDriver(resolver);
  CableCheckRequest request;
  request.portName = options.portName;
  request.device = resolver(options.portName.c_str());
  const PortChoice choice{options.portName, options.devicePath, options.givenPort};
  request.portLabel = PortLabelFor(choice, request.device);
  request.recordLabel = RawPortLabelFor(choice, request.device);
  request.givenPort = options.givenPort;

  std::optional<JsonRecord> record;
  if (options.json) {
    std::cout.flush();
    record.emplace(UpdateOutput(), std::cerr, "; the check goes on");
    record->Started(RecordedCommand::kCheckCable, {request.recordLabel});
  }
  const OutputPatience patience(InterruptSignal(), std::chrono::milliseconds(300));
  const auto end = [&](int status, const char* reason, const std::string& text) {
    if (record) {
      record->Ended(status, reason, text);
      record->Finish(patience);
    }
    return status;
  };

  std::optional<QueuedOutput> traceOutput;
  std::optional<TracingSerialDriver> tracer;
  if (options.trace) {
    traceOutput.emplace(std::cerr, "lines of the trace");
    tracer.emplace(*platform, traceOutput->Stream(), &std::chrono::steady_clock::now,
                   TraceNamer(choice, resolver));
  }
  SerialDriver& driver = tracer ? static_cast<SerialDriver&>(*tracer) : *platform;
  std::string why;
  InterruptSignal();  // made before the first interrupt can need it
  if (!CatchInterrupts(InterruptSignal(), why)) {
    std::cerr << "selkin-flash: cannot catch Ctrl-C: " << why << '\n';
    return end(kExitNotStarted, "notStarted", "cannot catch Ctrl-C: " + why);
  }
  // The results go to standard output, or with --json to standard error; one
  // that cannot be written is said once on standard error.
  std::optional<QueuedOutput> results;
  if (!options.json) {
    std::cout.flush();
    results.emplace(
        UpdateOutput(), "lines of the cable check",
        QueuedOutput::FailureNote{&std::cerr, "the cable check's results", "; the check goes on"});
  }
  const CableCheckOutput output{results ? results->Stream() : std::cerr,
                                record ? &*record : nullptr};
  const int status = RunCableCheck(request, driver, output, InterruptSignal());
  if (traceOutput) traceOutput->Finish(OutputPatience{});
  if (results) results->Finish(patience);
  const char* reason = status == ExitStatusForResult(ERR_PORT_OPEN)   ? "portNotOpened"
                       : status == ExitStatusForResult(ERR_CANCELLED) ? "cancelled"
                       : status == ExitStatusForResult(ERR_COMM)      ? "portFailed"
                                                                      : "checked";
  return end(status, reason, "");
}

// --list: every port the system has, with its state; those left free are
// probed as the window probes them.
int ListAllPorts(const CliOptions& options) {
  std::string why;
  std::unique_ptr<SimulatedRadioLink> radio;
  std::optional<JsonRecord> record;
  if (options.json) {
    std::cout.flush();
    record.emplace(UpdateOutput(), std::cerr, "");
  }
  const OutputPatience patience(InterruptSignal(), std::chrono::milliseconds(300));
  const auto end = [&](int status, const char* reason, const std::string& text) {
    if (record) {
      record->Ended(status, reason, text);
      record->Finish(patience);
    }
    return status;
  };
  if (options.simulate) {
    radio = StartSimulatedRadio(options.pace, why);
    if (!radio) {
      if (record) record->Started(RecordedCommand::kList, {});
      std::cerr << "selkin-flash: the simulated radio could not be started: " << why << '\n';
      return end(kExitNotStarted, "notStarted", "the simulated radio could not be started: " + why);
    }
  }
  if (record) record->Started(RecordedCommand::kList, {});

  // Each port the survey opens gets a driver of its own, with the trace in
  // front of it; the drivers behind the traces live until the listing ends.
  std::optional<QueuedOutput> traceOutput;
  if (options.trace) traceOutput.emplace(std::cerr, "lines of the trace");
  std::vector<std::unique_ptr<SerialDriver>> traced;
  const auto made = [&](std::unique_ptr<SerialDriver> driver,
                        const PortResolver& resolver) -> std::unique_ptr<SerialDriver> {
    if (!traceOutput) return driver;
    traced.push_back(std::move(driver));
    return std::make_unique<TracingSerialDriver>(*traced.back(), traceOutput->Stream(),
                                                 &std::chrono::steady_clock::now,
                                                 TraceNamer({}, resolver));
  };
  std::vector<SurveyedPort> ports;
  if (radio) {
    // The simulated radio's port alone, reached through its own chain.
    const PortResolver& resolver = radio->Resolver();
    const DriverMaker maker = [&](const PortResolver&) {
      return made(std::make_unique<ForwardingSerialDriver>(radio->Driver()), resolver);
    };
    ports = SurveyDevices({{"COM1", resolver("COM1"), {}}}, PortUsers(), maker);
  } else {
    const DriverMaker maker = [&](PortResolver resolver) {
      return made(MakeNativeSerialDriver(resolver), resolver);
    };
    ports = SurveyPorts(maker);
  }

  std::optional<QueuedOutput> listing;
  if (!options.json) {
    std::cout.flush();
    listing.emplace(UpdateOutput(), "lines of the port list",
                    QueuedOutput::FailureNote{&std::cerr, "the port list", ""});
  }
  const ListingEnd listed = ListPorts(ports, listing ? listing->Stream() : std::cerr, std::cerr,
                                      record ? &*record : nullptr);
  if (traceOutput) traceOutput->Finish(OutputPatience{});
  if (listing) listing->Finish(patience);
  if (radio) radio->Stop();
  // A list that did not reach its file must not pass for one written.
  const int status = listing && listing->WriteFailed() ? kExitUnwritten : listed.status;
  return end(status, listed.status == 0 ? "listed" : "noUsablePort", listed.text);
}

// --help and --version: written, or said why not, with the status of an
// output that cannot be written.
int WrittenOrSaid(const std::string& text, const char* what) {
  std::string why;
  if (WriteStandardOutput(text, why)) return 0;
  std::cerr << "selkin-flash: " << what << " cannot be written" << (why.empty() ? "" : ": " + why)
            << '\n';
  return kExitUnwritten;
}

int Run(const CliOptions& options) {
  switch (options.action) {
    case CliAction::kCheckCable:
      return CheckCableOnPort(options);
    case CliAction::kHelp:
      return WrittenOrSaid(UsageText(), "the usage text");
    case CliAction::kVersion:
      return WrittenOrSaid(std::string("selkin-flash ") + SelkinVersion() + " (" +
                               EmbeddedImageDataDescription() + ")\n" + ImageIdentityText() + '\n',
                           "the version");
    case CliAction::kList:
      return ListAllPorts(options);
    case CliAction::kUpdate:
      break;
  }
  InterruptSignal();  // made before the first interrupt can need it
  return RunUpdateCommand(options, InterruptSignal());
}

}  // namespace

int main(int argc, char** argv) {
  if (!selkin::EnsureStandardDescriptors()) return selkin::kExitNotStarted;
  selkin::IgnoreBrokenPipes();
  selkin::SetShownCharset(selkin::TextTakesUtf8() ? selkin::ShownCharset::kUtf8
                                                  : selkin::ShownCharset::kAscii);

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
