/*
 * Walks the arguments once and sorts them into radio options, which go to ParseRadioOption in
 * "--name=value" form, and the program's own few switches. The first argument that does not fit
 * ends the walk with an error. Help and version are only noted on the way and decided after the
 * last argument, so a bad argument is reported even next to --help.
 */
#include "sim/RadioSimCommandLine.h"

#include <cstddef>
#include <utility>

#include "sim/RadioOptionsParse.h"

namespace selkin::sim {
namespace {

RadioSimParseResult Fail(std::string message) {
  RadioSimParseResult result;
  result.error = std::move(message);
  return result;
}

}  // namespace

RadioSimParseResult ParseRadioSimArguments(const std::vector<std::string>& args) {
  RadioSimParseResult result;
  RadioSimCommandLine& commandLine = result.commandLine;
  bool help = false;
  bool version = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const bool hasValue = eq != std::string::npos;

    if (IsRadioOption(name)) {
      std::string option = arg;
      // Joins "--unit", "64" into "--unit=64". The next argument is taken whatever it looks like,
      // so "--unit --once" fails on the value. With "--unit=" the value counts as given, and
      // nothing more is consumed.
      if (!hasValue && RadioOptionTakesValue(name)) {
        if (i + 1 >= args.size()) return Fail(name + " needs a value");
        option += "=" + args[++i];
      }
      std::string error;
      if (!ParseRadioOption(option, commandLine.radio, &error)) return Fail(error);
      continue;
    }

    const bool known = name == "--once" || name == "--help" || name == "-h" || name == "--version";
    if (known && hasValue) return Fail(name + " takes no value");
    if (name == "--once") {
      commandLine.once = true;
    } else if (name == "--help" || name == "-h") {
      help = true;
    } else if (name == "--version") {
      // An empty argument, or one like "=x", has an empty name and ends up as an unexpected
      // argument.
      version = true;
    } else if (!name.empty() && name.front() == '-') {
      return Fail("unknown option '" + name + "'");
    } else {
      return Fail("unexpected argument '" + arg + "'");
    }
  }

  // Help wins over version in whatever order they were given.
  if (help) {
    commandLine.action = RadioSimAction::kHelp;
  } else if (version) {
    commandLine.action = RadioSimAction::kVersion;
  }
  result.ok = true;
  return result;
}

std::string RadioSimUsage() {
  return std::string(
             "Usage: selkin-radio-sim [OPTION]...\n"
             "       selkin-radio-sim --help | --version\n"
             "\n"
             "The simulated radio in serial boot mode, served on a pseudo-terminal. The first\n"
             "line of output is the device to open; each session ends when the tool closes it.\n"
             "An option's value follows as the next argument or after '=' (--unit 64,\n"
             "--unit=64).\n"
             "\n"
             "  --once                end after the first session\n"
             "  -h, --help            show this text\n"
             "  --version             show the version\n") +
         RadioOptionsUsage();
}

}  // namespace selkin::sim
