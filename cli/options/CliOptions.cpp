/*
 * Turns the command line into a CliOptions or a single refusal text, and builds the usage text
 * from the same option table. Parsing has two stages: first the takers in the table check single
 * values and store them in a shared Request, then ParseArguments tests the rules across options
 * and picks the action. The takers hold references into that Request, so it must stay alive and in
 * place until the first stage is over. A port travels as the name the engine receives plus, when
 * that name only stands in for another device, the device's path; code that needs the real device
 * must look at the path first.
 */
#include "cli/options/CliOptions.h"

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "options/OptionHelp.h"
#include "options/OptionParser.h"
#include "options/OptionUsage.h"
#include "options/OptionValues.h"
#include "serial/PortResolver.h"
#include "serial/PortTables.h"

namespace selkin {
namespace {

// The port name the engine receives when the user names a device by its path;
// the resolver maps it back to that path.
constexpr const char* kPathPortName = "COM1";

bool IsRateName(const std::string& text) {
  // The lookup gives an index, and a negative one means the name is not in the table. "Auto" is
  // compared by itself first, so it is accepted whether or not the table lists it.
  return text == kAutoRateName || FindRateName(text.c_str()) >= 0;
}

// A Windows COM name: "COM" and a number from 1 to 255 without leading zeros,
// in any case. Gives the number, or 0.
int ComNumber(const std::string& text) {
  // Three letters and one to three digits. The upper limit also keeps the sum below at 999 or
  // less, so it cannot overflow however long the argument is.
  if (text.size() < 4 || text.size() > 6) return 0;
  for (std::size_t i = 0; i < 3; ++i) {
    // The cast matters: toupper is undefined for a negative char, which a byte above 127 in the
    // argument can be.
    if (std::toupper(static_cast<unsigned char>(text[i])) != "COM"[i]) return 0;
  }
  // Refuses "COM0" as well as "COM07", so each port has a single spelling of its number and 0 is
  // free to mean "not a COM name".
  if (text[3] == '0') return 0;
  int number = 0;
  for (std::size_t i = 3; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    number = number * 10 + (text[i] - '0');
  }
  // Three digits can still be too large: "COM255" gives 255, "COM256" gives 0 and is refused like
  // any other unknown name.
  return number <= 255 ? number : 0;
}

// Sets the port the engine receives (and the device it stands for, when it is
// none of COM1..COM16) from a --port value; false when the value names none.
bool TakePort(const std::string& value, PortSyntax syntax, CliOptions& options) {
  // The name is rebuilt from the number, so "com3" and "COM3" both become "COM3". This function
  // does not clear devicePath when the name is in the table, so the caller must pass options that
  // hold no earlier port.
  if (syntax == PortSyntax::kWindows) {
    const int number = ComNumber(value);
    if (number == 0) return false;
    const std::string name = "COM" + std::to_string(number);
    if (FindPortName(name.c_str()) >= 0) {
      options.portName = name;
    } else {
      // "COM17", for example, becomes the port name COM1 with the device path \\.\COM17. The port
      // name alone therefore does not tell this port from the real COM1; a non-empty devicePath
      // does.
      options.portName = kPathPortName;
      options.devicePath = "\\\\.\\" + name;
    }
    // Replaces what the user typed with the rebuilt name, so later messages say "COM17" even for
    // "com17". With the POSIX syntax givenPort is left as the caller set it.
    options.givenPort = name;
    return true;
  }
  if (FindPortName(value.c_str()) >= 0) {
    options.portName = value;
    return true;
  }
  // Only an absolute path counts as a device. A relative one such as "ttyUSB0" falls through to
  // the refusal, and whether the path exists is not looked at here.
  if (!value.empty() && value.front() == '/') {
    options.portName = kPathPortName;
    options.devicePath = value;
    return true;
  }
  return false;
}

// Everything the arguments say, before the checks across options.
struct Request {
  // Values that need no further decision are written straight into the options that ParseArguments
  // hands on.
  CliOptions options;
  // The four flags from here on are kept apart instead of being turned into an action at once:
  // several may be given together, in any order, and ParseArguments settles which wins or whether
  // they clash.
  bool help = false;
  bool version = false;
  bool list = false;
  bool checkCable = false;
  bool portGiven = false;
  // Tells an explicit --rate from the default. "--rate Auto" sets it too, so --list refuses even
  // that.
  bool rateGiven = false;
  bool logGiven = false;
};

// Unlike --rate and --log, this taker accepts being called again, and each call appends one port
// in the order given. It keeps a reference to the request but a copy of the syntax, so only the
// request has to outlive it.
options::Take Port(PortSyntax syntax, Request& request) {
  return [syntax, &request](std::string_view text, std::string& why) {
    const std::string value(text);
    // Each port is read on its own; the first also fills the single port's fields.
    CliOptions port;
    // Set before TakePort, which may replace it with the rebuilt COM name. The fresh object keeps
    // ports from mixing: after "--port /dev/ttyUSB0 --port COM2" the second entry has an empty
    // devicePath, not the first port's path.
    port.givenPort = value;
    if (!TakePort(value, syntax, port)) {
      why = "unknown port '" + value + "': " +
            (syntax == PortSyntax::kWindows
                 ? "give a COM port such as COM1 or COM17"
                 : "give COM1 to COM16 or a device path such as /dev/ttyUSB0");
      return false;
    }
    // Must be tested before portGiven is set below; otherwise the single port's fields would stay
    // unfilled. With several ports they keep describing the first, while the ports list holds them
    // all, the first included.
    if (!request.portGiven) {
      request.options.portName = port.portName;
      request.options.devicePath = port.devicePath;
      request.options.givenPort = port.givenPort;
    }
    request.portGiven = true;
    request.options.ports.push_back({port.portName, port.devicePath, port.givenPort});
    return true;
  };
}

// What two --port values are compared by: the device each stands for, so that
// a COM name and its own device path are the same port.
std::string PortIdentity(const PortChoice& port, PortSyntax syntax) {
  // The path has to be tested first, because a port given by path also carries the name COM1 and
  // would otherwise compare equal to the real COM1 and to every other path. For POSIX paths the
  // tidying works on the text alone: "/dev/../dev/ttyUSB0" equals "/dev/ttyUSB0", and the device
  // need not be plugged in.
  if (!port.devicePath.empty()) {
    return syntax == PortSyntax::kWindows
               ? port.devicePath
               : std::filesystem::path(port.devicePath).lexically_normal().string();
  }
  // Built in the same form as the paths TakePort makes, so names in the table and names outside it
  // can be compared as plain strings.
  if (syntax == PortSyntax::kWindows) return "\\\\.\\" + port.portName;
  return DefaultPortDevice(port.portName.c_str());
}

// "" when every port is a different one; otherwise the refusal.
std::string RepeatedPortRefusal(const std::vector<PortChoice>& ports, PortSyntax syntax) {
  // Compares each port with those before it and reports the first repeat. For COM1, COM2, COM1,
  // COM2 that is the third port against the first. No port or a single one gives "". The pairs
  // grow with the square of the count, 120 for 16 ports, which is why the caller limits the count
  // first.
  for (std::size_t i = 0; i < ports.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (PortIdentity(ports[i], syntax) != PortIdentity(ports[j], syntax)) continue;
      const std::string& first = ports[j].givenPort;
      const std::string& again = ports[i].givenPort;
      // Two spellings of one device are both quoted, since "given twice" with just one of them
      // would puzzle a user who typed two different names.
      return first == again
                 ? "--port " + first + " given twice"
                 : "--port " + first + " and --port " + again + " are the same port, given twice";
    }
  }
  return "";
}

options::Take LogFile(Request& request) {
  return [&request](std::string_view text, std::string& why) {
    // Tested before the value, so a second --log is refused even when it names the same file.
    if (request.logGiven) {
      why = "--log given twice";
      return false;
    }
    request.logGiven = true;
    // An empty name can arrive as "--log=". Refusing it here means logGiven together with a
    // successful parse implies a non-empty logFile.
    if (text.empty()) {
      why = "--log needs a file name";
      return false;
    }
    request.options.logFile = std::string(text);
    return true;
  };
}

options::Take Rate(Request& request) {
  return [&request](std::string_view text, std::string& why) {
    const std::string value(text);
    // A repeat is refused even with the same rate, rather than letting the last one win silently.
    if (request.rateGiven) {
      why = "--rate given twice";
      return false;
    }
    request.rateGiven = true;
    if (!IsRateName(value)) {
      // This list of names is written out by hand, as is the one in the --rate help; a rate added
      // to the table must be added to both.
      why = "unknown rate '" + value +
            "': give Auto, 115200, 57600, 38400, 19200, 9600, 4800 or 2400";
      return false;
    }
    request.options.rateName = value;
    return true;
  };
}

// One table serves parsing and help, so an option added here reaches both. Its takers point into
// `request`: they must not run after it is gone. The syntax changes the wording for --port, --log
// and --simulate and how --port reads its value; the set of options is the same on both systems.
std::vector<options::Option> OptionTable(PortSyntax syntax, Request& request) {
  const bool windows = syntax == PortSyntax::kWindows;
  CliOptions& o = request.options;
  return {
      {.name = "--port",
       .valueName = "PORT",
       // Repeated, it names a bench of radios updated at once.
       .take = Port(syntax, request),
       .help = windows ? "COM1 to COM16, or any other COM port that Windows has\n"
                         "(USB serial adapters often get COM17 and above);\n"
                         "given 2 to 16 times, one radio per port at once"
                       : "COM1 to COM16 (COM1-COM4 are /dev/ttyS0-3, COM5-COM12\n"
                         "/dev/ttyUSB0-7, COM13-COM16 /dev/ttyACM0-3), or a device\n"
                         "path such as /dev/ttyUSB0; given 2 to 16 times, one\n"
                         "radio per port at once",
       .manual = "See SERVICE BENCH below."},
      {.name = "--rate",
       .valueName = "RATE",
       .take = Rate(request),
       .help = "Auto (default: the fastest rate that both the port and the\n"
               "radio take), or 115200, 57600, 38400, 19200, 9600, 4800, 2400"},
      {.name = "--list",
       .take = options::SetTrue(request.list),
       .help = "show every serial port the system has, with its state (free\n"
               "with its rates, busy and who holds it, not permitted, the\n"
               "console, a login's), its device and driver",
       .manual =
           "A free port shows the rates it takes, the links to it, a USB adapter's latency "
           "timer and a UART's receive FIFO trigger; a busy one the program that holds it, "
           "by name and pid, and how to stop ModemManager or brltty; a port you may not "
           "open who may, and the group to join (sudo usermod -aG dialout $USER, then log "
           "out and in again); the kernel's console and a login's port are never opened. With no "
           "free port it ends with 1 and says why."},
      {.name = "--check-cable",
       .take = options::SetTrue(request.checkCable),
       .help = "check the cable and adapter before the radio is opened: with\n"
               "the radio unplugged, join pins 2 (RXD) and 3 (TXD) of the\n"
               "DB-9 plug at the cable's radio end (a paper clip does it);\n"
               "tries every rate, measures the turnaround and tells how long\n"
               "an update will take",
       .manual = "Pin 5, ground, stays free. At each rate, 115200 first, a pattern without a "
                 "0x00 byte goes out and is compared with what comes back: \"ok\", \"nothing "
                 "came back\", \"N of M bytes wrong\", \"ok, but came back 600 ms late\" or "
                 "\"the port does not take this rate\". Then, at the fastest rate that passed "
                 "on time, it times one byte out and back and a read-back turn (12 + 134 "
                 "bytes), each many times, and one byte at the link-up's rate (9600), and tells "
                 "how long an update through this cable and adapter will take, counted from "
                 "the update's own bytes, turns and pauses. The port is tuned as an update "
                 "tunes it: a built-in port's receive FIFO trigger is lowered to 1 where you "
                 "may, and given back. The last line says what to do, and how to lower the "
                 "adapter's latency timer when that is a large part of the time, or when the "
                 "adapter holds answers back longer than an update's rate match waits for them "
                 "(about 100 ms); through a receive FIFO you may not lower, what it costs and "
                 "how to lower it. It "
                 "writes no firmware, so a build with stand-in images neither asks nor "
                 "refuses."},
      {.name = "--json",
       .take = options::SetTrue(o.json),
       .help = "one JSON object a line on standard output for each event of\n"
               "an update, a listing or a cable check (cli/README.md lists\n"
               "them); the text goes to standard error",
       .manual = "See JSON RECORD below; with --check-cable, an object for each event of the "
                 "check: start, each rate, the turnaround, the prediction, the conclusion."},
      {.name = "--yes",
       .take = options::SetTrue(o.yes),
       .help = "start without asking to confirm that the radio is prepared"},
      {.name = "--trace",
       .take = options::SetTrue(o.trace),
       .help = "print every byte sent and received, with the time, to\n"
               "standard error",
       .manual = "Also a line when the system is kept awake for the update (or why it "
                 "cannot be) and when it is released."},
      {.name = "--log",
       .valueName = "FILE",
       .take = LogFile(request),
       .help = windows ? "write the update's log to FILE instead of a new file in the\n"
                         "log folder (%LOCALAPPDATA%\\Selkin Update\\logs); one --port only"
                       : "write the update's log to FILE instead of a new file in the\n"
                         "log folder ($XDG_STATE_HOME/selkin-update/logs, by default\n"
                         "~/.local/state/selkin-update/logs); one --port only",
       .manual = "FILE is created, or emptied when it is there. Without this option each update "
                 "leaves a new log in the log folder, named by its local date and time (and the "
                 "port, on a service bench), and the folder keeps the last 50. The log holds the "
                 "tool's version and the image's identity, the system, the port with its device "
                 "and adapter, the rate asked for and the rate used, each phase with its start "
                 "and length, the outcome with its code and where it failed, and after a "
                 "failure the last 200 lines of the byte trace. After a failure its path is said "
                 "on standard error, to send to whoever helps you. A log that cannot be written "
                 "is said once on standard error; the update and its exit status are as they "
                 "would be."},
      {.name = "--no-log", .take = options::SetTrue(o.noLog), .help = "write no log of the update"},
      {.name = "--simulate",
       .take = options::SetTrue(o.simulate),
       .help = windows ? "update a simulated radio inside this program instead of a\n"
                         "real radio"
                       : "update the simulated radio on a pseudo-terminal instead of a\n"
                         "real radio"},
      {.name = "--pace",
       .take = options::SetTrue(o.pace),
       .help = "with --simulate: every byte takes its real time on the line"},
      {.name = "--allow-standin-data",
       .take = options::SetTrue(o.allowStandinData),
       .help = "let a build that carries stand-in images (see --version)\n"
               "write them to a real serial port; they do not make a working\n"
               "radio, so without this option such a build refuses",
       .manual = "Such a build first opens the port, sending nothing, and refuses it when it is "
                 "a serial device that is not a pseudo-terminal (exit status 1), before it asks "
                 "anything. A port that does not open ends the run as the update's own open "
                 "would (exit status 144, with the reason)."},
      {.name = "--help",
       .alias = "-h",
       .take = options::SetTrue(request.help),
       .help = "show the usage text"},
      {.name = "--version",
       .take = options::SetTrue(request.version),
       .help = "show the version and which images the program carries"},
  };
}

// Only --port and --rate take a value, so "=value" after anything else is a
// value where none is taken, whatever the name before it.
std::string Refusal(const options::OptionError& error) {
  const bool unknown = error.kind == options::OptionErrorKind::kUnknownOption ||
                       error.kind == options::OptionErrorKind::kUnexpectedArgument;
  // "--json=1" ends here as "--json takes no value". An unknown name without a value, such as
  // "--bogus", goes to the library's own wording instead.
  if (unknown && error.hasValue) return error.name + " takes no value";
  return options::DescribeError(error);
}

// Leaves `ok` as ParseResult initialises it; ParseArguments sets it to true only after the last
// check. The options in a failed result are defaults, not what had been read so far.
ParseResult Fail(std::string message) {
  ParseResult result;
  result.error = std::move(message);
  return result;
}

}  // namespace

// These forms repeat by hand the rules that ParseArguments enforces, and nothing ties the two
// together: a change to one needs the same change in the other. The bench form, for instance,
// leaves out --trace and --log because both are refused with more than one port.
std::vector<options::UsageForm> UsageForms() {
  using options::UsageWord;
  const UsageWord port{.options = {"--port"}, .valueName = "PORT"};
  const UsageWord rate{.options = {"--rate"}, .valueName = "RATE", .optional = true};
  const UsageWord yes{.options = {"--yes"}, .optional = true};
  const UsageWord trace{.options = {"--trace"}, .optional = true};
  const UsageWord json{.options = {"--json"}, .optional = true};
  const UsageWord standIn{.options = {"--allow-standin-data"}, .optional = true};
  const UsageWord log{.options = {"--log"}, .valueName = "FILE", .optional = true};
  const UsageWord noLog{.options = {"--no-log"}, .optional = true};
  return {
      {port, rate, yes, trace, json, log, noLog, standIn},
      {port,
       {.options = {"--port"}, .valueName = "PORT", .repeated = true},
       rate,
       yes,
       json,
       noLog,
       standIn},
      {{.options = {"--simulate"}},
       {.options = {"--pace"}, .optional = true},
       rate,
       yes,
       trace,
       json,
       log,
       noLog},
      {{.options = {"--list"}}, {.options = {"--simulate"}, .optional = true}, json},
      {{.options = {"--check-cable"}}, port, json, trace},
      {{.options = {"--help", "--version"}}},
  };
}

std::vector<options::Option> DescribedOptions(PortSyntax syntax) {
  // Exists only so that the table can be built. It ends with this call, so the descriptions
  // returned are for printing, and no taker from this table may be run.
  Request unused;
  return options::Described(OptionTable(syntax, unused));
}

// Help text only: the statuses themselves are produced elsewhere, so a changed code must be
// changed here too. The line breaks inside the texts are set by hand for the column UsageText
// prints them in.
std::vector<std::pair<std::string, std::string>> UpdateExitStatuses() {
  return {
      {"0", "the firmware was written and verified; with several ports, on\nevery radio"},
      {"1",
       "nothing was started: stand-in images were refused on a real\n"
       "port, the confirmation was declined, the port takes none of the\n"
       "rates, the engine refused the start, the simulated radio could\n"
       "not start, or --list found no usable port; also the output of\n"
       "--list, --help or --version could not be written"},
      {"2", "usage error, or no --yes while standard input is not a terminal"},
      {"144 (0x90)", "the serial port could not be opened"},
      {"145 (0x91)", "the radio was not detected"},
      {"146 (0x92)", "cancelled (Ctrl-C, SIGTERM or a hang-up)"},
      {"147 (0x93)", "a reply did not come in time"},
      {"148 (0x94)", "the flash read back differs from the image"},
      {"153 (0x99)", "any other communication failure"},
      {"other",
       "the error code the radio sent, passed on unchanged; it may share\n"
       "its number with one of the above, and the message on standard\n"
       "error tells them apart"},
  };
}

std::vector<std::pair<std::string, std::string>> CableCheckExitStatuses() {
  // 0 is stricter here than "an update can run": a cable on which some rate fails but an update is
  // still possible gives 3, so a script that accepts only 0 also turns away usable cables.
  return {
      {"0", "every rate passed"},
      {"2", "usage error"},
      {"3",
       "an update can run, but not at every rate: the last line says\n"
       "which rate to choose"},
      {"4",
       "no update can run: nothing came back, no rate works, none of\n"
       "the rates the link-up needs works, or the answers come back too\n"
       "late for the link-up"},
      {"144 (0x90)", "the port could not be opened"},
      {"146 (0x92)", "cancelled (Ctrl-C, SIGTERM or a hang-up)"},
      {"153 (0x99)", "the port failed during the check, or its timeouts could not be set"},
  };
}

std::string UsageText(PortSyntax syntax) {
  // Shared by both status tables so that their texts line up. The longest label, "144 (0x90)", has
  // 10 characters and so fits within the 14.
  constexpr options::HelpLayout kStatusLayout{.column = 14};
  // Both status tables are printed in either case, since the usage text is chosen before any
  // action is known. The syntax affects the option help and the sentence on ignored stop signals,
  // which is left out for Windows, where a bare line break closes the paragraph.
  return options::UsageLines("selkin-flash", UsageForms()) +
         "\n"
         "Rewrites the firmware of the Orvane Selkin radio over a serial line.\n"
         "\n" +
         options::HelpLines(DescribedOptions(syntax), {.column = 16}) +
         "\n"
         "Ctrl-C cancels a running update; the port is given back before the program ends.\n"
         "At the question Ctrl-C answers \"n\"." +
         (syntax == PortSyntax::kPosix
              ? std::string(" A stop signal the program was started with\n"
                            "ignored (nohup, trap '' HUP) stays ignored: the update goes on.\n")
              : std::string("\n")) +
         "\n"
         "A service bench: --port repeated (2 to 16 ports) updates one radio per port at\n"
         "the same time, each on its own, after one confirmation that names them all. A\n"
         "radio that fails ends only its own update; Ctrl-C cancels them all. The exit\n"
         "status is 0 only when every radio was verified; otherwise the status of the\n"
         "first port, in the order given, that was not.\n"
         "\n"
         "Exit status:\n" +
         options::TermLines(UpdateExitStatuses(), kStatusLayout) +
         "Statuses 144 to 153 are these codes, not a signal (128 + signal number): Ctrl-C\n"
         "ends with 146, the code of a cancelled update.\n"
         "\n"
         "Exit status with --check-cable:\n" +
         options::TermLines(CableCheckExitStatuses(), kStatusLayout);
}

ParseResult ParseArguments(const std::vector<std::string>& args, PortSyntax syntax) {
  Request request;
  // A bad option or value ends the parse before --help is looked at, so "--help --rate 7" is a
  // usage error and not the usage text.
  if (const auto error = options::ParseOptions(OptionTable(syntax, request), args,
                                               options::ValueForm::kAfterEqualsOrNext)) {
    return Fail(Refusal(*error));
  }

  ParseResult result;
  // Moves the options out, so from here on they must be read through `options`; in `request` only
  // the plain flags are still good.
  result.options = std::move(request.options);
  CliOptions& options = result.options;
  // The order of these branches is the precedence. Help wins over version, and both win over the
  // rules below, so "--help --list --rate 9600" shows the usage text although --list refuses a
  // rate.
  if (request.help) {
    options.action = CliAction::kHelp;
  } else if (request.version) {
    options.action = CliAction::kVersion;
  } else if ((request.checkCable || request.list) && (request.logGiven || options.noLog)) {
    return Fail("--log and --no-log go with an update; --list and --check-cable write no log");
  } else if (request.checkCable) {
    // --list has to be refused here: with both given, this branch is taken and the one for --list
    // is never reached. Options not named in these tests, such as --yes, are accepted without
    // complaint.
    if (request.list || options.simulate || options.pace || request.rateGiven) {
      return Fail(
          "--check-cable tries every rate of a real port; leave out --list, "
          "--simulate, --pace and --rate");
    }
    if (!request.portGiven) return Fail("--check-cable needs --port");
    if (options.ports.size() > 1) return Fail("--check-cable takes one --port");
    options.action = CliAction::kCheckCable;
  } else if (request.list) {
    // --simulate is deliberately absent from this test, because a listing can show the simulated
    // radio's port.
    if (request.portGiven || request.rateGiven || options.yes || options.pace) {
      return Fail("--list takes no --port, --rate, --yes or --pace");
    }
    options.action = CliAction::kList;
  } else {
    // Together with the next test this leaves exactly one source for the port: --simulate or at
    // least one --port. No action is set in this branch, so an update relies on the value
    // CliOptions starts with.
    if (options.simulate && request.portGiven) {
      return Fail("--simulate brings its own port; leave out --port");
    }
    if (!options.simulate && !request.portGiven) {
      return Fail("--port is required (or --simulate)");
    }
    if (options.pace && !options.simulate) return Fail("--pace needs --simulate");
    // A simulated run has no entry in `ports`, which stays empty; the engine's port name is all it
    // gets, and the count and repeat checks below pass trivially.
    if (options.simulate) options.portName = kPathPortName;
    // Comes before the repeat check, so 17 ports are refused for their number even when two of
    // them are the same.
    if (options.ports.size() > kMaxPortsAtOnce) {
      std::string refusal = "--port given ";
      refusal += std::to_string(options.ports.size());
      refusal += " times: at most 16 radios at once";
      return Fail(refusal);
    }
    // Each radio's trace would interleave byte by byte with the others'.
    if (options.trace && options.ports.size() > 1) return Fail("--trace takes one --port");
    if (request.logGiven && options.noLog) return Fail("give --log FILE or --no-log, not both");
    // Files beside FILE would be files the user did not name, and a named file
    // is written over.
    if (request.logGiven && options.ports.size() > 1) {
      return Fail(
          "--log names one file: it takes one --port (a bench's logs go to the log folder, one "
          "file per port)");
    }
    // A repeated port is no parse failure: its refusal text is stored and `ok` still becomes true,
    // so whoever runs the update must look at this field before opening ports. It is "" when all
    // the ports differ.
    options.portGivenTwice = RepeatedPortRefusal(options.ports, syntax);
  }
  result.ok = true;
  return result;
}

}  // namespace selkin
