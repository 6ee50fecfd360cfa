#include "cli/run/BenchCommand.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/port/ByteCountingDriver.h"
#include "cli/port/PortNaming.h"
#include "cli/process/FlashProcess.h"
#include "cli/record/JsonRunEvents.h"
#include "cli/run/Confirmation.h"
#include "cli/run/MultiRadioRun.h"
#include "cli/run/OutcomeText.h"
#include "cli/run/StandInGuard.h"
#include "cli/terminal/PrintableText.h"
#include "engine/FirmwareImages.h"
#include "engine/ResultCodes.h"
#include "serial/PlatformSerialDriver.h"
#include "version/SelkinVersion.h"

namespace selkin {
namespace {

// One port of the bench with the driver chain of its own.
struct Station {
  PortChoice choice;
  PortResolver resolver;
  std::string device;
  std::string label;
  // Both drivers live on the heap, so moving a station leaves their addresses as they were and the
  // counter's reference to this one holds. Declared before the counter, it is destroyed after it.
  std::shared_ptr<SerialDriver> platform;
  std::unique_ptr<ByteCountingDriver> counter;  // on top of `platform`
};

// Two names that lead to one device through links (/dev/serial/by-id/...)
// are the same port too; the arguments alone could not tell.
std::optional<std::string> LinkedTwice(const std::vector<Station>& stations) {
  if (NativePortSyntax() == PortSyntax::kWindows) return std::nullopt;
  std::vector<std::filesystem::path> real;
  for (const Station& s : stations) {
    std::error_code error;
    real.push_back(std::filesystem::canonical(s.device, error));
    // A path that cannot be resolved is left empty and matches nothing below, so two missing
    // devices are not taken for one.
    if (error) real.back().clear();
  }
  for (std::size_t i = 0; i < real.size(); ++i) {
    // Looking back only at earlier ports compares each pair once and names the ports in the order
    // given.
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

// The stand-in refusal, judged for every port before any is written to: one
// refused port refuses the whole run. The status to end with, once said why.
std::optional<int> RefuseStandInPorts(const CliOptions& options,
                                      const std::vector<Station>& stations) {
  std::optional<int> status;
  for (const Station& s : stations) {
    // The judgement takes the options of a single port, so each station gets a copy with its own
    // names filled in and everything else unchanged.
    CliOptions one = options;
    one.portName = s.choice.portName;
    one.devicePath = s.choice.devicePath;
    one.givenPort = s.choice.givenPort;
    switch (JudgeStandInPort(one, *s.platform)) {
      case StandInVerdict::kGoOn:
        break;
      case StandInVerdict::kRefused:
        std::cerr << "selkin-flash: " << StandInRefusal(s.label) << '\n';
        // The first port that fails sets the status, but the loop goes on so that every failing
        // port is told in one run.
        if (!status) status = kExitNotStarted;
        break;
      case StandInVerdict::kPortNotOpened:
        std::cerr << OpenFailureReport(s.label, s.platform->LastOpenFailure()) << std::flush;
        if (!status) status = ExitStatusForResult(ERR_PORT_OPEN);
        break;
    }
  }
  if (status) std::cerr << "selkin-flash: no radio was updated\n";
  return status;
}

// The last name is joined with "and", the others with commas: three stations give "3 radios are
// updated at once, on A, B and C. Prepare each of them so."
std::string RadiosLine(const std::vector<Station>& stations) {
  std::string line = std::to_string(stations.size()) + " radios are updated at once, on ";
  for (std::size_t i = 0; i < stations.size(); ++i) {
    if (i > 0) line += i + 1 == stations.size() ? " and " : ", ";
    line += stations[i].label;
  }
  return line + ". Prepare each of them so.";
}

}  // namespace

int UpdateBench(const CliOptions& options, const WakeSignal& interrupt) {
  std::vector<Station> stations;
  for (const PortChoice& choice : options.ports) {
    Station s;
    s.choice = choice;
    s.resolver = ResolverFor(choice.devicePath);
    s.device = s.resolver(choice.portName.c_str());
    s.label = PortLabelFor(choice, s.device);
    s.platform = MakePlatformSerialDriver(s.resolver);
    s.counter = std::make_unique<ByteCountingDriver>(*s.platform);
    stations.push_back(std::move(s));
  }
  if (const std::optional<std::string> refusal = LinkedTwice(stations)) {
    std::cerr << "selkin-flash: " << *refusal << "\nTry 'selkin-flash --help'.\n";
    return kExitUsage;
  }
  // Judged before the question below, so nobody prepares radios for a run that is then refused.
  if (const std::optional<int> status = RefuseStandInPorts(options, stations)) return *status;
  if (!options.yes) {
    // The prompt belongs where the user can see it: standard output only if standard error is
    // redirected, and never with --json, where standard output carries the record.
    const bool promptOnOut =
        !options.json && !StandardErrorIsTerminal() && StandardOutputIsTerminal();
    std::ostream& prompt = promptOnOut ? std::cout : std::cerr;
    if (auto status = ConfirmPreparation(std::cin, StandardInputIsTerminal(), prompt, std::cerr,
                                         RadiosLine(stations))) {
      return *status;
    }
  }
  HoldInterrupts();
  std::cout.flush();
  std::string why;
  if (!CatchInterrupts(interrupt, why)) {
    // Undoes the hold above, since the run ends here without a handler in place.
    ReleaseInterrupts();
    std::cerr << "selkin-flash: cannot catch Ctrl-C: " << why << '\n';
    return kExitNotStarted;
  }

  std::optional<JsonRunEvents> record;
  if (options.json) record.emplace(UpdateOutput());
  std::vector<BenchPort> ports;
  std::vector<std::string> labels;
  for (Station& s : stations) {
    BenchPort port;
    port.request.portName = s.choice.portName;
    port.request.portLabel = s.label;
    port.request.device = s.device;
    port.request.rateName = options.rateName;
    // A borrowed pointer: the stations must stay alive until the bench run has returned.
    port.driver = s.counter.get();
    port.shortName = PrintableText(s.choice.givenPort);
    ports.push_back(std::move(port));
    labels.push_back(s.label);
    // Registered before any update starts, so the counter is already there when the port's end is
    // recorded.
    if (record) record->CountBytes(s.label, *s.counter);
  }
  if (record) record->RunStarted(SelkinVersion(), EmbeddedImageDataDescription(), labels);

  // With --json the readable text moves to standard error, so that it does not mix with the
  // record's lines.
  std::ostream& out = options.json ? std::cerr : UpdateOutput();
  const ProgressTerminal terminal = ChooseProgressTerminal(options.json, false);
  const BenchOutput output{out, std::cerr, terminal.redraw, record ? &*record : nullptr,
                           terminal.traits};
  const int status = RunBench(ports, output, interrupt);
  if (record) {
    record->RunEnded(status);
    // The result is not looked at: a record that could not be written in time leaves the exit
    // status as it was.
    record->Finish(OutputPatience(interrupt, std::chrono::milliseconds(300)));
  }
  return status;
}

}  // namespace selkin
