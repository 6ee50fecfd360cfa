#include "cli/CliOptions.h"

#include <cstddef>

#include "serial/PortTables.h"

namespace selkin {
namespace {

// The port name the engine receives when the user names a device by its path;
// the resolver maps it back to that path.
constexpr const char* kPathPortName = "COM1";

bool IsRateName(const std::string& text) {
  return text == kAutoRateName || FindRateName(text.c_str()) >= 0;
}

// Splits "--name=value"; `hasValue` tells whether an '=' was there.
void SplitOption(const std::string& arg, std::string& name, std::string& value, bool& hasValue) {
  // Splits at the first '=' only, so "--port=/dev/a=b" keeps "/dev/a=b" as its value. "--port="
  // counts as having a value, an empty one, and the next argument is not taken for it.
  const std::size_t eq = arg.find('=');
  hasValue = eq != std::string::npos;
  name = hasValue ? arg.substr(0, eq) : arg;
  value = hasValue ? arg.substr(eq + 1) : std::string();
}

// Starts from a fresh result, so the options read before the error are not handed back.
ParseResult Fail(std::string message) {
  ParseResult result;
  result.error = std::move(message);
  return result;
}

}  // namespace

const char* UsageText() {
  return "Usage: selkin-flash --port PORT [--rate RATE] [--yes] [--trace]\n"
         "                   [--allow-standin-data]\n"
         "       selkin-flash --simulate [--pace] [--rate RATE] [--yes] [--trace]\n"
         "       selkin-flash --list [--simulate]\n"
         "       selkin-flash --help | --version\n"
         "\n"
         "Rewrites the firmware of the Orvane Selkin radio over a serial line.\n"
         "\n"
         "  --port PORT   COM1 to COM16 (COM1-COM4 are /dev/ttyS0-3, COM5-COM12\n"
         "                /dev/ttyUSB0-7, COM13-COM16 /dev/ttyACM0-3), or a device\n"
         "                path such as /dev/ttyUSB0\n"
         "  --rate RATE   Auto (default: the fastest rate that both the port and the\n"
         "                radio take), or 115200, 57600, 38400, 19200, 9600, 4800, 2400\n"
         "  --list        show the usable serial ports, their devices and rates\n"
         "  --yes         start without asking to confirm that the radio is prepared\n"
         "  --trace       print every byte sent and received, with the time, to\n"
         "                standard error\n"
         "  --simulate    update the simulated radio on a pseudo-terminal instead of a\n"
         "                real radio\n"
         "  --pace        with --simulate: every byte takes its real time on the line\n"
         "  --allow-standin-data\n"
         "                let a build that carries stand-in images (see --version)\n"
         "                write them to a real serial port; they do not make a working\n"
         "                radio, so without this option such a build refuses\n"
         "  --help        show this text\n"
         "  --version     show the version\n"
         "\n"
         "Ctrl-C cancels a running update; the port is given back before the program ends.\n"
         "\n"
         "Exit status: 0 when the firmware was written and verified; 1 when nothing was\n"
         "started (declined, no usable rate, no simulator); 2 for a usage error; otherwise\n"
         "the update's result code: 144 (0x90) the port could not be opened, 145 (0x91)\n"
         "the radio was not detected, 146 (0x92) cancelled, 147 (0x93) timeout,\n"
         "148 (0x94) verify error, 153 (0x99) communication error, or the error code\n"
         "the radio sent, which may share its number with one of the above. Statuses\n"
         "144 to 153 are these codes, not a signal (128 + signal number): Ctrl-C ends\n"
         "with 146, the code of a cancelled update.\n";
}

ParseResult ParseArguments(const std::vector<std::string>& args) {
  ParseResult result;
  CliOptions& options = result.options;
  bool help = false;
  bool version = false;
  bool list = false;
  bool portGiven = false;
  bool rateGiven = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name;
    std::string value;
    bool hasValue = false;
    SplitOption(args[i], name, value, hasValue);

    if (name == "--port" || name == "--rate") {
      if (!hasValue) {
        if (i + 1 >= args.size()) return Fail(name + " needs a value");
        value = args[++i];
      }
      if (name == "--port") {
        if (portGiven) return Fail("--port given twice");
        portGiven = true;
        if (FindPortName(value.c_str()) >= 0) {
          options.portName = value;
        } else if (!value.empty() && value.front() == '/') {
          options.portName = kPathPortName;
          options.devicePath = value;
        } else {
          return Fail("unknown port '" + value +
                      "': give COM1 to COM16 or a device path such as /dev/ttyUSB0");
        }
      } else {
        if (rateGiven) return Fail("--rate given twice");
        rateGiven = true;
        if (!IsRateName(value)) {
          return Fail("unknown rate '" + value +
                      "': give Auto, 115200, 57600, 38400, 19200, 9600, 4800 or 2400");
        }
        options.rateName = value;
      }
      continue;
    }

    if (hasValue) return Fail(name + " takes no value");
    if (name == "--yes") {
      options.yes = true;
    } else if (name == "--trace") {
      options.trace = true;
    } else if (name == "--simulate") {
      options.simulate = true;
    } else if (name == "--pace") {
      options.pace = true;
    } else if (name == "--allow-standin-data") {
      options.allowStandinData = true;
    } else if (name == "--list") {
      list = true;
    } else if (name == "--help" || name == "-h") {
      help = true;
    } else if (name == "--version") {
      version = true;
    } else if (!name.empty() && name.front() == '-') {
      return Fail("unknown option '" + name + "'");
    } else {
      return Fail("unexpected argument '" + name + "'");
    }
  }

  if (help) {
    options.action = CliAction::kHelp;
  } else if (version) {
    options.action = CliAction::kVersion;
  } else if (list) {
    if (portGiven || rateGiven || options.yes || options.pace) {
      return Fail("--list takes no --port, --rate, --yes or --pace");
    }
    options.action = CliAction::kList;
  } else {
    if (options.simulate && portGiven) {
      return Fail("--simulate brings its own port; leave out --port");
    }
    if (!options.simulate && !portGiven) return Fail("--port is required (or --simulate)");
    if (options.pace && !options.simulate) return Fail("--pace needs --simulate");
    if (options.simulate) options.portName = kPathPortName;
  }
  result.ok = true;
  return result;
}

}  // namespace selkin
