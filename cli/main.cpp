// selkin-flash: wires the process (arguments, terminal, Ctrl-C, the serial
// driver or the simulated radio) to the selkin_cli library.
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/Confirmation.h"
#include "cli/FlashProcess.h"
#include "cli/FlashRun.h"
#include "cli/PortListing.h"
#include "cli/TracingSerialDriver.h"
#include "engine/FirmwareImages.h"
#include "engine/Sleeper.h"
#include "serial/PlatformSerialDriver.h"
#include "serial/PortResolver.h"
#include "serial/WakeSignal.h"

namespace {

using namespace selkin;

// Raised on Ctrl-C. Never destroyed, so an interrupt that arrives while the
// process ends still finds it.
const WakeSignal& InterruptSignal() {
  static const WakeSignal& wake = *new WakeSignal;
  return wake;
}

// The device path a port name stands for in this run. Only the path the user
// gave ever replaces the fixed COM-name table.
PortResolver MakeResolver(const std::string& fixedPath) {
  if (fixedPath.empty()) return DefaultPortDevice;
  return [fixedPath](const char* name) {
    return name != nullptr && std::strcmp(name, "COM1") == 0 ? fixedPath : std::string();
  };
}

// How messages name the port: the device path the user gave; on Windows the
// COM name itself; otherwise the COM name with the device it stands for.
std::string PortLabel(const CliOptions& options, const std::string& device) {
  if (NativePortSyntax() == PortSyntax::kWindows) {
    return options.givenPort.empty() ? options.portName : options.givenPort;
  }
  if (!options.devicePath.empty()) return options.devicePath;
  return options.portName + " (" + device + ")";
}

int Run(const CliOptions& options) {
  switch (options.action) {
    case CliAction::kHelp:
      std::cout << UsageText();
      return 0;
    case CliAction::kVersion:
      std::cout << "selkin-flash " << SELKIN_VERSION << " (" << EmbeddedImageDataDescription()
                << ")\n";
      return 0;
    case CliAction::kList:
    case CliAction::kUpdate:
      break;
  }

  const bool update = options.action == CliAction::kUpdate;
  if (update && !options.yes) {
    if (auto status = ConfirmPreparation(std::cin, StandardInputIsTerminal(), std::cout, std::cerr))
      return *status;
  }

  std::string why;
  if (update) {
    InterruptSignal();  // made before the first interrupt can need it
    if (!CatchInterrupts(InterruptSignal(), why)) {
      std::cerr << "selkin-flash: cannot catch Ctrl-C: " << why << '\n';
      return kExitNotStarted;
    }
  }

  std::unique_ptr<SimulatedRadioLink> radio;
  std::shared_ptr<SerialDriver> platform;
  PortResolver resolver;
  if (options.simulate) {
    radio = StartSimulatedRadio(options.pace, why);
    if (!radio) {
      std::cerr << "selkin-flash: the simulated radio could not be started: " << why << '\n';
      return kExitNotStarted;
    }
    resolver = radio->Resolver();
  } else {
    resolver = MakeResolver(options.devicePath);
    platform = MakePlatformSerialDriver(resolver);
  }
  SerialDriver& chain = radio ? radio->Driver() : *platform;
  std::optional<TracingSerialDriver> tracer;
  if (options.trace) tracer.emplace(chain, std::cerr);
  SerialDriver& driver = tracer ? static_cast<SerialDriver&>(*tracer) : chain;

  int status;
  if (!update) {
    status = ListPorts(driver, resolver, std::cout, std::cerr);
  } else {
    UpdateRequest request;
    request.portName = options.portName;
    const std::string device = resolver(options.portName.c_str());
    request.portLabel = PortLabel(options, device);
    request.rateName = options.rateName;
    if (options.simulate) {
      std::cout << "Updating the simulated radio on " << radio->Where()
                << (options.pace ? ", at real line speed" : "") << ".\n";
    }
    RealSleeper sleeper;
    status =
        RunUpdate(request, driver, sleeper,
                  RunOutput{std::cout, std::cerr, StandardOutputIsTerminal()}, InterruptSignal());
  }
  if (radio) radio->Stop();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreBrokenPipes();

  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParseResult parsed = ParseArguments(args);
  if (!parsed.ok) {
    std::cerr << "selkin-flash: " << parsed.error << "\nTry 'selkin-flash --help'.\n";
    return kExitUsage;
  }
  return Run(parsed.options);
}
