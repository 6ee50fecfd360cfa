// selkin-flash: wires the process (arguments, terminal, signals, the serial
// driver or the simulated radio) to the selkin_cli library.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/Confirmation.h"
#include "cli/DescriptorOutput.h"
#include "cli/FlashRun.h"
#include "cli/PortListing.h"
#include "cli/PrintableText.h"
#include "cli/SameTerminal.h"
#include "cli/StandInGuard.h"
#include "cli/TracingSerialDriver.h"
#include "engine/FirmwareImages.h"
#include "engine/Sleeper.h"
#include "serial/PortResolver.h"
#include "serial/PosixSerialDriver.h"
#include "serial/StandardDescriptors.h"
#include "serial/TransmitPacer.h"
#include "serial/WakeSignal.h"
#include "sim/PtyRadioServer.h"
#include "sim/RadioOptions.h"
#include "version/SelkinVersion.h"

namespace {

using namespace selkin;

// Raised by SIGINT, SIGTERM and SIGHUP. Never destroyed, so a signal that
// arrives while the process ends still finds it.
const WakeSignal& InterruptSignal() {
  static const WakeSignal& wake = *new WakeSignal;
  return wake;
}

extern "C" void OnInterrupt(int) {
  InterruptSignal().Notify();
}

// From here on Ctrl-C (SIGINT), SIGTERM and a hang-up (SIGHUP: the terminal or
// the session went away) cancel the update instead of ending the process, so
// the port is always restored and closed first.
bool CatchInterrupts() {
  InterruptSignal();  // made before the first signal can need it
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0 &&
         sigaction(SIGHUP, &action, nullptr) == 0;
}

// Standard output for an update. Never destroyed: a progress writer stuck on
// a stopped output may still hold it while the process ends.
std::ostream& UpdateOutput() {
  static std::ostream& out = *new DescriptorOutputStream(STDOUT_FILENO);
  return out;
}

// The device path a port name stands for in this run. Only the path the user
// gave, or the simulator's, ever replaces the fixed COM-name table.
PortResolver MakeResolver(const std::string& fixedPath) {
  if (fixedPath.empty()) return DefaultPortDevice;
  return [fixedPath](const char* name) {
    return name != nullptr && std::strcmp(name, "COM1") == 0 ? fixedPath : std::string();
  };
}

int Run(const CliOptions& options) {
  switch (options.action) {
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
  if (update) {
    const std::string device = MakeResolver(options.devicePath)(options.portName.c_str());
    if (const std::string refusal = StandInRefusal(options, device); !refusal.empty()) {
      std::cerr << "selkin-flash: " << refusal << '\n';
      return kExitNotStarted;
    }
  }
  if (update && !options.yes) {
    // The question must reach the person who answers it even when standard
    // output goes to a file or a pipe: standard error, unless only standard
    // output is still the terminal.
    const bool promptOnOut = isatty(STDERR_FILENO) != 1 && isatty(STDOUT_FILENO) == 1;
    std::ostream& prompt = promptOnOut ? std::cout : std::cerr;
    if (auto status = ConfirmPreparation(std::cin, isatty(STDIN_FILENO) == 1, prompt, std::cerr))
      return *status;
  }

  if (update && !CatchInterrupts()) {
    std::cerr << "selkin-flash: cannot catch Ctrl-C: " << std::strerror(errno) << '\n';
    return kExitNotStarted;
  }

  std::unique_ptr<sim::PtyRadioServer> radio;
  std::string fixedPath = options.devicePath;
  if (options.simulate) {
    sim::RadioOptions radioOptions;
    radioOptions.pace = options.pace;
    radio = std::make_unique<sim::PtyRadioServer>(radioOptions);
    std::string error;
    if (!radio->Start(&error)) {
      std::cerr << "selkin-flash: the simulated radio could not be started: " << error << '\n';
      return kExitNotStarted;
    }
    fixedPath = radio->DevicePath();
  }

  const PortResolver resolver = MakeResolver(fixedPath);
  PosixSerialDriver posix(resolver);
  TransmitPacer paced(posix);
  std::optional<TracingSerialDriver> tracer;
  if (options.trace) tracer.emplace(paced, std::cerr);
  SerialDriver& driver = tracer ? static_cast<SerialDriver&>(*tracer) : paced;

  int status;
  if (!update) {
    status = ListPorts(driver, resolver, std::cout, std::cerr);
  } else {
    UpdateRequest request;
    request.portName = options.portName;
    const std::string device = resolver(options.portName.c_str());
    request.portLabel = PrintableText(
        options.devicePath.empty() ? options.portName + " (" + device + ")" : options.devicePath);
    request.device = device;
    request.rateName = options.rateName;
    // Straight to the descriptor from here on; what stdio still holds goes first.
    std::cout.flush();
    std::ostream& out = UpdateOutput();
    if (options.simulate) {
      out << "Updating the simulated radio on " << device
          << (options.pace ? ", at real line speed" : "") << ".\n";
    }
    RealSleeper sleeper;
    // The trace goes to standard error; on the terminal that shows the progress
    // its lines would break into the bar.
    const bool traceOnSameTerminal = tracer && OnSameTerminal(STDOUT_FILENO, STDERR_FILENO);
    RunOutput output{out, std::cerr, isatty(STDOUT_FILENO) == 1, traceOnSameTerminal, {}};
    if (tracer) output.traceNote = [&tracer](const std::string& text) { tracer->Note(text); };
    status = RunUpdate(request, driver, sleeper, output, InterruptSignal());
  }
  if (radio) radio->Stop();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (!selkin::EnsureStandardDescriptors()) return selkin::kExitNotStarted;
  // A closed pipe on standard output must not end the process mid-update.
  signal(SIGPIPE, SIG_IGN);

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
