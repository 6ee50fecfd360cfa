/*
 * Turns the arguments of the simulator into a RadioSimCommandLine and produces its usage text. The
 * tool's own options land in a ToolRequest and the radio's directly in the result, both through
 * one joined table, so the two kinds can be mixed freely. Rules that involve several options are
 * checked only after all of them have been read, because their order is free. RadioOfBench then
 * derives the options of each served radio from the one set that was parsed.
 */
#include "sim/RadioSimCommandLine.h"

#include <string>
#include <utility>
#include <vector>

#include "options/OptionHelp.h"
#include "options/OptionParser.h"
#include "options/OptionUsage.h"
#include "options/OptionValues.h"
#include "sim/RadioOptionsParse.h"

namespace selkin::sim {
namespace {

// What the arguments ask of the tool itself, besides the radio's options.
struct ToolRequest {
  bool once = false;
  unsigned count = 1;
  unsigned faultyRadio = 0;  // 0: not given
  bool help = false;
  bool version = false;
};

// The rows store into `request`, which must outlive them. The number 16 is written out in the
// messages and the help, so it has to follow kMaxSimulatedRadios.
std::vector<options::Option> ToolOptionTable(ToolRequest& request) {
  return {
      {.name = "--once",
       .take = options::SetTrue(request.once),
       .help = "end after the first session (with --count, once every\n"
               "radio has had one)"},
      {.name = "--count",
       .valueName = "N",
       .take = options::StoreNumber(request.count, 1, kMaxSimulatedRadios,
                                    "expects a number from 1 to 16"),
       .help = "serve N radios, each on a pseudo-terminal of its own; one\n"
               "device a line, in order (default 1)",
       .manual = "N is 1 to 16."},
      {.name = "--faulty",
       .valueName = "K",
       .take = options::StoreNumber(request.faultyRadio, 1, kMaxSimulatedRadios,
                                    "expects a number from 1 to 16"),
       .help = "with --count: the fault options (--silent, --error, --reply,\n"
               "--bad-sum, --truncate, --delay, --read-length, --flip,\n"
               "--pull) shape radio K only (default 1)",
       .manual = "The others are healthy."},
      {.name = "--help",
       .alias = "-h",
       .take = options::SetTrue(request.help),
       .help = "show the usage text"},
      {.name = "--version", .take = options::SetTrue(request.version), .help = "show the version"},
  };
}

// A looped cable has no radio to shape: only the options that a cable can
// show go with it.
std::string LoopbackRefusal(const RadioOptions& radio) {
  if (!radio.loopback) {
    // An empty list counts as not given, so "--garble=none" passes without --loopback.
    return radio.garbledRates.empty() ? "" : "--garble needs --loopback";
  }
  // Resets the fields a cable can show and compares the rest with the defaults. A field added to
  // RadioOptions is thereby refused with --loopback until it is reset here. Values are compared,
  // not which options were typed: "--loopback --unit=128" passes because 128 is the default,
  // "--unit=64" does not.
  RadioOptions rest = radio;
  rest.loopback = false;
  rest.latency = {};
  rest.silent = false;
  rest.pace = false;
  rest.garbledRates.clear();
  return rest == RadioOptions{} ? ""
                                : "--loopback takes only --latency, --silent, --garble and --pace";
}

// Starts from a fresh result, so options read before the error do not reach the caller.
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
  // The table rows refer to fields inside `result`, so parsing fills it directly. Moving a row
  // into the joined table does not disturb that reference.
  for (options::Option& option : RadioOptionTable(commandLine.radio)) {
    table.push_back(std::move(option));
  }
  if (const auto error =
          options::ParseOptions(table, args, options::ValueForm::kAfterEqualsOrNext)) {
    return Fail(DescribeRadioOptionError(*error));
  }

  // Runs before the action is chosen, so a bad combination is an error even next to --help or
  // --version.
  if (const std::string refusal = LoopbackRefusal(commandLine.radio); !refusal.empty()) {
    return Fail(refusal);
  }
  commandLine.once = request.once;
  commandLine.count = request.count;
  // Waits until parsing is done, since --faulty may come before --count. "--faulty 2" alone fails
  // because the count is then 1.
  if (request.faultyRadio > request.count) return Fail("--faulty names a radio past --count");
  // The option's range starts at 1, so 0 can only mean it was absent. Radio 1 then takes the
  // faults, which for a single radio is the radio itself.
  commandLine.faultyRadio = request.faultyRadio == 0 ? 1 : request.faultyRadio;
  // --help wins when both are given; with neither, the action keeps its initial value.
  if (request.help) {
    commandLine.action = RadioSimAction::kHelp;
  } else if (request.version) {
    commandLine.action = RadioSimAction::kVersion;
  }
  result.ok = true;
  return result;
}

// `number` counts from 1, like --faulty. With "--count 3 --faulty 2 --unit 64 --silent" all three
// radios report unit 64 but only the second is silent. The fields reset below are those behind the
// options listed in the help of --faulty; a new fault option has to be added in both places.
RadioOptions RadioOfBench(const RadioSimCommandLine& commandLine, unsigned number) {
  RadioOptions radio = commandLine.radio;
  if (number == commandLine.faultyRadio) return radio;
  radio.silent = false;
  radio.faults.clear();
  radio.flashFlip.reset();
  radio.cablePull.reset();
  return radio;
}

std::vector<options::UsageForm> RadioSimUsageForms() {
  return {
      {{.valueName = "OPTION", .optional = true, .repeated = true}},
      {{.options = {"--help", "--version"}}},
  };
}

std::vector<options::Option> RadioSimDescribedOptions() {
  ToolRequest tool;
  RadioOptions radio;
  std::vector<options::Option> table = ToolOptionTable(tool);
  // Joins the tables in the order the parser uses, the tool's own rows first.
  for (options::Option& option : RadioOptionTable(radio)) table.push_back(std::move(option));
  return options::Described(std::move(table));
}

std::string RadioSimUsage() {
  ToolRequest unused;
  return options::UsageLines("selkin-radio-sim", RadioSimUsageForms()) +
         "\n"
         "The simulated radio in serial boot mode, served on a pseudo-terminal. The first\n"
         "line of output is the device to open (with --count, one line for each radio);\n"
         "each session ends when the tool closes it.\n"
         "An option's value follows as the next argument or after '=' (--unit 64,\n"
         "--unit=64).\n"
         "\n" +
         options::HelpLines(ToolOptionTable(unused), kRadioHelpLayout) + RadioOptionsUsage();
}

}  // namespace selkin::sim
