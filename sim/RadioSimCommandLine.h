#pragma once

#include <string>
#include <vector>

#include "sim/RadioOptions.h"

namespace selkin::sim {

enum class RadioSimAction { kServe, kHelp, kVersion };

// What the user asked selkin-radio-sim to do, after the arguments were checked.
struct RadioSimCommandLine {
  RadioSimAction action = RadioSimAction::kServe;
  RadioOptions radio;
  bool once = false;  // end after the first session
};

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

}  // namespace selkin::sim
