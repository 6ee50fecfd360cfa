#include "cli/run/UpdateCommand.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "awake/AwakeKeeper.h"
#include "cli/log/PortLog.h"
#include "cli/log/RunLogs.h"
#include "cli/port/ByteCountingDriver.h"
#include "cli/port/PortNaming.h"
#include "cli/port/TracingSerialDriver.h"
#include "cli/process/FlashProcess.h"
#include "cli/record/JsonRecord.h"
#include "cli/record/JsonRunEvents.h"
#include "cli/run/Confirmation.h"
#include "cli/run/FlashRun.h"
#include "cli/run/OutcomeText.h"
#include "cli/run/PortOutcome.h"
#include "cli/run/RunOutcome.h"
#include "cli/run/StandInGuard.h"
#include "cli/terminal/PrintableText.h"
#include "cli/terminal/QueuedOutput.h"
#include "engine/Sleeper.h"
#include "serial/PlatformSerialDriver.h"
#include "serial/PortInfo.h"
#include "updatelog/LogDestination.h"
#include "updatelog/UpdateRecorder.h"
#include "version/SelkinVersion.h"

namespace selkin {
namespace {

// With --trace: what keeps the system awake during the update says so in the
// trace, stamped like its byte lines, for as long as this lives.
class AwakeTrace {
 public:
  explicit AwakeTrace(TracingSerialDriver& tracer) {
    PlatformAwakeKeeper().SetReport([&tracer](const std::string& text) { tracer.Note(text); });
  }
  ~AwakeTrace() { PlatformAwakeKeeper().SetReport({}); }
  AwakeTrace(const AwakeTrace&) = delete;
  AwakeTrace& operator=(const AwakeTrace&) = delete;
};

// One port of the run with the driver chain of its own.
struct Station {
  PortChoice choice;
  PortResolver resolver;
  std::string device;
  std::string label;        // printable, for messages
  std::string recordLabel;  // its own bytes, for the record
  std::shared_ptr<SerialDriver> platform;
  std::shared_ptr<const PortOutcome> endedBefore;
};

// Two names that lead to one device through links (/dev/serial/by-id/...)
// are the same port too; the arguments alone could not tell.
std::optional<std::string> LinkedTwice(const std::vector<Station>& stations) {
  if (NativePortSyntax() == PortSyntax::kWindows) return std::nullopt;
  std::vector<std::filesystem::path> real;
  for (const Station& s : stations) {
    std::error_code error;
    real.push_back(std::filesystem::canonical(s.device, error));
    if (error) real.back().clear();
  }
  for (std::size_t i = 0; i < real.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (real[i].empty() || real[i] != real[j]) continue;
      std::string refusal = "--port ";
      refusal += PrintableText(stations[j].choice.givenPort);
      refusal += " and --port ";
      refusal += PrintableText(stations[i].choice.givenPort);
      return refusal + " are the same port, given twice";
    }
  }
  return std::nullopt;
}

// Names the radios to be updated, when there are several ports.
std::string RadiosLine(const std::vector<const Station*>& going) {
  std::vector<std::string> labels;
  for (const Station* s : going) labels.push_back(s->label);
  if (going.size() == 1) return "The radio on " + labels.front() + " is updated. Prepare it so.";
  return std::to_string(going.size()) + " radios are updated at once, on " + ListOfNames(labels) +
         ". Prepare each of them so.";
}

// The record of the run, begun once the ports are named as the run names them
// (the simulated radio's device is known once it runs).
class Record {
 public:
  // `portsKnown`: the stations name their ports already; otherwise the run
  // event waits until they do, or until the run ends.
  Record(bool json, bool portsKnown, const std::vector<Station>& stations,
         const WakeSignal& interrupt)
      : stations_(stations), interrupt_(interrupt) {
    if (json) record_.emplace(UpdateOutput(), std::cerr, "; the update goes on");
    if (portsKnown) Get();
  }
  JsonRecord* Get() {
    if (!record_) return nullptr;
    if (!started_) {
      std::vector<std::string> labels;
      for (const Station& s : stations_) labels.push_back(s.recordLabel);
      record_->Started(RecordedCommand::kUpdate, labels);
      started_ = true;
    }
    return &*record_;
  }
  // The last event, and the wait for the record to be written.
  int End(int status, const char* reason, const std::string& text = "") {
    if (JsonRecord* record = Get()) {
      record->Ended(status, reason, text);
      record->Finish(OutputPatience(interrupt_, std::chrono::milliseconds(300)));
    }
    return status;
  }

 private:
  const std::vector<Station>& stations_;
  const WakeSignal& interrupt_;
  std::optional<JsonRecord> record_;
  bool started_ = false;
};

// Where the run's logs go, as the options say.
LogDestination LogDestinationFor(const CliOptions& options) {
  if (options.noLog) return LogDestination::None();
  return options.logFile.empty() ? LogDestination::DefaultFolder()
                                 : LogDestination::File(options.logFile);
}

// What a port's log says of the run before its update starts: the tool, the
// image, the port with its device and adapter, the rate asked for.
UpdateLogStart LogStartFor(const Station& s, const CliOptions& options, bool bench) {
  UpdateLogStart start;
  start.toolVersion = std::string("selkin-flash ") + SelkinVersion();
  start.image = LoggedImageIdentity();
  // The port as the user named it (a bench's file names carry it); the device
  // and adapter follow on lines of their own.
  const std::string named = s.choice.givenPort.empty() ? s.choice.portName : s.choice.givenPort;
  start.port =
      LogPortFor(named, s.device.empty() ? PortDeviceInfo{} : DescribePortDevice(s.device));
  if (start.port.device.empty()) start.port.device = s.device;
  start.bench = bench;
  start.rateAsked = options.rateName;
  return start;
}

// Ends the run before any port is updated: one line on standard error, then the record's end.
int EndEarly(Record& record, int status, const char* reason, const std::string& line) {
  std::cerr << "selkin-flash: " << line << '\n' << std::flush;
  return record.End(status, reason, line);
}

}  // namespace

int RunUpdateCommand(const CliOptions& options, const WakeSignal& interrupt) {
  // --simulate names no port: the simulated radio is COM1.
  std::vector<PortChoice> choices = options.ports;
  if (choices.empty()) choices.push_back({options.portName, options.devicePath, options.givenPort});
  std::vector<Station> stations;
  for (const PortChoice& choice : choices) {
    Station s;
    s.choice = choice;
    s.resolver = ResolverFor(choice.devicePath);
    s.device = s.resolver(choice.portName.c_str());
    if (options.simulate) {
      s.device.clear();  // known once the simulated radio runs
      s.label = s.recordLabel = choice.portName;
    } else {
      s.label = PortLabelFor(choice, s.device);
      s.recordLabel = RawPortLabelFor(choice, s.device);
      s.platform = MakePlatformSerialDriver(s.resolver);
    }
    stations.push_back(std::move(s));
  }
  // With --json the record takes standard output, and every way the run ends,
  // also before any update, is told there; the text goes to standard error.
  std::cout.flush();
  Record record(options.json, !options.simulate, stations, interrupt);

  if (!options.portGivenTwice.empty()) {
    const std::string refusal = PrintableText(options.portGivenTwice);
    std::cerr << "selkin-flash: " << refusal << "\nTry 'selkin-flash --help'.\n" << std::flush;
    return record.End(kExitUsage, "usage", refusal);
  }
  if (const std::optional<std::string> refusal = LinkedTwice(stations)) {
    std::cerr << "selkin-flash: " << *refusal << "\nTry 'selkin-flash --help'.\n" << std::flush;
    return record.End(kExitUsage, "usage", *refusal);
  }

  // A build with stand-in images judges every port before anything is asked or
  // written: one real serial port refuses the whole run; a port that does not
  // open ends alone, as the update's own open would have ended it.
  std::vector<std::string> refusals;
  for (Station& s : stations) {
    if (!s.platform) continue;
    CliOptions one = options;
    one.portName = s.choice.portName;
    one.devicePath = s.choice.devicePath;
    one.givenPort = s.choice.givenPort;
    switch (JudgeStandInPort(one, *s.platform)) {
      case StandInVerdict::kGoOn:
        break;
      case StandInVerdict::kRefused:
        refusals.push_back(StandInRefusal(s.label));
        std::cerr << "selkin-flash: " << refusals.back() << '\n';
        break;
      case StandInVerdict::kPortNotOpened:
        s.endedBefore =
            std::make_shared<PortOutcome>(NotOpenedOutcome(s.platform->LastOpenFailure()));
        break;
    }
  }
  if (!refusals.empty()) {
    if (stations.size() > 1) std::cerr << "selkin-flash: no radio was updated\n";
    std::cerr << std::flush;
    return record.End(kExitNotStarted, "refused", refusals.front());
  }

  std::vector<const Station*> going;
  for (const Station& s : stations) {
    if (!s.endedBefore) going.push_back(&s);
  }
  if (!options.yes && !going.empty()) {
    // The question must reach the person who answers it even when standard
    // output goes to a file or a pipe: standard error, unless only standard
    // output is still the terminal. Standard output holds only the record with --json.
    const bool promptOnOut =
        !options.json && !StandardErrorIsTerminal() && StandardOutputIsTerminal();
    std::ostream& prompt = promptOnOut ? std::cout : std::cerr;
    // Ctrl-C at the question is an answer: "n".
    PromptStop stop;
    std::optional<int> status =
        ConfirmPreparation(stop.Input(), StandardInputIsTerminal(), prompt, std::cerr,
                           stations.size() > 1 ? RadiosLine(going) : std::string());
    if (!status) {
      HoldInterrupts();
      if (stop.Stopped()) status = DeclineAfterStop(std::cerr);
    }
    if (status) {
      const bool usage = *status == kExitUsage;
      return record.End(
          *status, usage ? "notConfirmable" : "declined",
          usage ? "nobody can confirm: standard input is not a terminal" : "not started");
    }
  }
  // From here until the updates catch them, a stop signal waits to be taken as their cancel.
  HoldInterrupts();
  std::cout.flush();
  std::string why;
  if (!CatchInterrupts(interrupt, why)) {
    ReleaseInterrupts();
    return EndEarly(record, kExitNotStarted, "notStarted", "cannot catch Ctrl-C: " + why);
  }

  // The simulated radio takes the place of the first (only) port.
  std::unique_ptr<SimulatedRadioLink> radio;
  if (options.simulate) {
    radio = StartSimulatedRadio(options.pace, why);
    if (!radio) {
      return EndEarly(record, kExitNotStarted, "notStarted",
                      "the simulated radio could not be started: " + why);
    }
    Station& s = stations.front();
    s.resolver = radio->Resolver();
    s.device = s.resolver(s.choice.portName.c_str());
    s.label = PortLabelFor(s.choice, s.device);
    s.recordLabel = RawPortLabelFor(s.choice, s.device);
  }

  // The trace (one port only) is written for every byte by the update's
  // worker, which must never wait for a standard error that is stopped.
  std::optional<QueuedOutput> traceOutput;
  std::optional<TracingSerialDriver> tracer;
  std::optional<AwakeTrace> awakeTrace;
  std::optional<JsonRunEvents> events;
  if (JsonRecord* json = record.Get()) events.emplace(*json);
  std::vector<std::unique_ptr<ByteCountingDriver>> counters;
  // Each port's log is fed next to its port, so that its trace is the one
  // --trace shows; the logs are written by a thread of the run's own.
  std::optional<RunLogs> logs;
  if (!options.noLog) logs.emplace(LogDestinationFor(options));
  std::vector<std::unique_ptr<PortLog>> portLogs;
  std::vector<PortRun> ports;
  for (Station& s : stations) {
    SerialDriver* chain = radio ? &radio->Driver() : s.platform.get();
    PortLog* log = nullptr;
    if (logs) {
      portLogs.push_back(std::make_unique<PortLog>(*logs, *chain,
                                                   LogStartFor(s, options, stations.size() > 1),
                                                   TraceNamer(s.choice, s.resolver)));
      log = portLogs.back().get();
      if (radio) log->Note("The radio is the simulated one (--simulate).");
      if (s.endedBefore) {
        log->Note(
            "The port could not be opened to look at it before the update; the engine was not "
            "started.");
      }
      chain = &log->Driver();
    }
    if (options.trace) {
      traceOutput.emplace(std::cerr, "lines of the trace");
      tracer.emplace(*chain, traceOutput->Stream(), &std::chrono::steady_clock::now,
                     TraceNamer(s.choice, s.resolver));
      awakeTrace.emplace(*tracer);
      chain = &*tracer;
    }
    PortRun port;
    port.request.portName = s.choice.portName;
    port.request.portLabel = s.label;
    port.request.recordLabel = s.recordLabel;
    port.request.device = s.device;
    port.request.rateName = options.rateName;
    if (events) {
      counters.push_back(std::make_unique<ByteCountingDriver>(*chain));
      events->CountBytes(s.recordLabel, *counters.back());
      chain = counters.back().get();
    }
    port.driver = chain;
    port.shortName = PrintableText(s.choice.givenPort.empty() ? s.label : s.choice.givenPort);
    port.endedBefore = s.endedBefore;
    port.log = log;
    ports.push_back(std::move(port));
  }

  // The update's own output from here on; what stdio still holds goes first.
  std::ostream& out = options.json ? std::cerr : UpdateOutput();
  // The trace goes to standard error; on the terminal that shows the progress
  // its lines would break into the bar.
  const bool traceOnSameTerminal =
      tracer && (options.json ? StandardErrorIsTerminal() : TraceSharesProgressTerminal());
  const ProgressTerminal terminal = ChooseProgressTerminal(options.json, options.trace);
  RunOutput output{out, std::cerr, terminal.redraw, traceOnSameTerminal, {}, {}, {}};
  output.traits = terminal.traits;
  if (radio) {
    output.opening = "Updating the simulated radio on " + radio->Where() +
                     (options.pace ? ", at real line speed" : "") + ".";
  }
  if (tracer) {
    output.traceNote = [&tracer](const std::string& text) { tracer->Note(text); };
    output.traceEnd = [&traceOutput](const OutputPatience& patience) {
      traceOutput->Finish(patience);
    };
  }
  if (events) output.events = &*events;
  if (logs) output.logs = &*logs;

  RealSleeper sleeper;
  const int status = RunPorts(ports, sleeper, output, interrupt);
  const bool stopped = interrupt.Wait(std::chrono::nanoseconds::zero());
  record.End(status, status == 0 ? "verified" : stopped ? "cancelled" : "portsFailed");
  if (radio) radio->Stop();
  return status;
}

}  // namespace selkin
