#pragma once

#include <string>
#include <vector>

#include "options/Option.h"
#include "options/OptionUsage.h"
#include "sim/RadioOptions.h"

namespace selkin::sim {

enum class RadioSimAction { kServe, kHelp, kVersion };

// What the user asked selkin-radio-sim to do, after the arguments were checked.
struct RadioSimCommandLine {
  RadioSimAction action = RadioSimAction::kServe;
  RadioOptions radio;
  bool once = false;  // end after the first session (of every radio)
  // A bench of radios, each on a pseudo-terminal of its own; the fault
  // options shape only radio `faultyRadio` (from 1), the others are healthy.
  unsigned count = 1;
  unsigned faultyRadio = 1;
};

// The most radios one selkin-radio-sim serves.
inline constexpr unsigned kMaxSimulatedRadios = 16;

// The options of radio `number` (from 1) of the bench: `commandLine.radio`
// for the faulty one, the same without its faults for every other.
RadioOptions RadioOfBench(const RadioSimCommandLine& commandLine, unsigned number);

struct RadioSimParseResult {
  bool ok = false;
  RadioSimCommandLine commandLine;
  std::string error;  // one line, without the program name
};

// Reads the arguments after the program name, as selkin-flash reads its own:
// "--name value" or "--name=value", -h or --help, --version.
RadioSimParseResult ParseRadioSimArguments(const std::vector<std::string>& args);

// The text that --help prints.
std::string RadioSimUsage();

// What --help and the manual page are made of, so that they say the same:
// the ways to run it, and every option, the tool's and then the radio's.
std::vector<options::UsageForm> RadioSimUsageForms();
std::vector<options::Option> RadioSimDescribedOptions();

}  // namespace selkin::sim
