#include "sim/RadioSimCommandLine.h"

#include <string>
#include <utility>
#include <vector>

#include "options/OptionHelp.h"
#include "options/OptionParser.h"
#include "options/OptionValues.h"
#include "sim/RadioOptionsParse.h"

namespace selkin::sim {
namespace {

// What the arguments ask of the tool itself, besides the radio's options.
struct ToolRequest {
  bool once = false;
  bool help = false;
  bool version = false;
};

std::vector<options::Option> ToolOptionTable(ToolRequest& request) {
  return {
      {.name = "--once",
       .take = options::SetTrue(request.once),
       .help = "end after the first session"},
      {.name = "--help",
       .alias = "-h",
       .take = options::SetTrue(request.help),
       .help = "show this text"},
      {.name = "--version", .take = options::SetTrue(request.version), .help = "show the version"},
  };
}

// A looped cable has no radio to shape: only the options that a cable can
// show go with it.
std::string LoopbackRefusal(const RadioOptions& radio) {
  if (!radio.loopback) {
    return radio.garbledRates.empty() ? "" : "--garble needs --loopback";
  }
  RadioOptions rest = radio;
  rest.loopback = false;
  rest.latency = {};
  rest.silent = false;
  rest.pace = false;
  rest.garbledRates.clear();
  return rest == RadioOptions{} ? ""
                                : "--loopback takes only --latency, --silent, --garble and --pace";
}

RadioSimParseResult Fail(std::string message) {
  RadioSimParseResult result;
  result.error = std::move(message);
  return result;
}

}  // namespace

RadioSimParseResult ParseRadioSimArguments(const std::vector<std::string>& args) {
  RadioSimParseResult result;
  RadioSimCommandLine& commandLine = result.commandLine;
  ToolRequest request;
  std::vector<options::Option> table = ToolOptionTable(request);
  for (options::Option& option : RadioOptionTable(commandLine.radio)) {
    table.push_back(std::move(option));
  }
  if (const auto error =
          options::ParseOptions(table, args, options::ValueForm::kAfterEqualsOrNext)) {
    return Fail(DescribeRadioOptionError(*error));
  }

  if (const std::string refusal = LoopbackRefusal(commandLine.radio); !refusal.empty()) {
    return Fail(refusal);
  }
  commandLine.once = request.once;
  if (request.help) {
    commandLine.action = RadioSimAction::kHelp;
  } else if (request.version) {
    commandLine.action = RadioSimAction::kVersion;
  }
  result.ok = true;
  return result;
}

std::string RadioSimUsage() {
  ToolRequest unused;
  return "Usage: selkin-radio-sim [OPTION]...\n"
         "       selkin-radio-sim --help | --version\n"
         "\n"
         "The simulated radio in serial boot mode, served on a pseudo-terminal. The first\n"
         "line of output is the device to open; each session ends when the tool closes it.\n"
         "An option's value follows as the next argument or after '=' (--unit 64,\n"
         "--unit=64).\n"
         "\n" +
         options::HelpLines(ToolOptionTable(unused), kRadioHelpLayout) + RadioOptionsUsage();
}

}  // namespace selkin::sim
