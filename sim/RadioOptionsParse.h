#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "options/Option.h"
#include "options/OptionHelp.h"
#include "options/OptionParser.h"
#include "sim/RadioOptions.h"

namespace selkin::sim {

// The radio's own command-line options, as selkin-radio-sim takes them. Here
// each option is one argument, "--name" or "--name=value" (the tool's command
// line also takes the value as the next argument); RadioOptionsUsage() lists
// them.

// True when `arg` names one of these options (whatever its value).
bool IsRadioOption(std::string_view arg);

// True when the option `name` (without "=value") needs a value.
bool RadioOptionTakesValue(std::string_view name);

// Applies one option to `options`. False, with `*error` saying why, for an
// unknown option or a value that does not fit; `options` is then unchanged.
bool ParseRadioOption(std::string_view arg, RadioOptions& options, std::string* error);

// The option lines of a usage text, each ending in a newline.
const char* RadioOptionsUsage();

// The table behind the functions above, taking its values into `target`.
std::vector<options::Option> RadioOptionTable(RadioOptions& target);

// How the radio's options and the tool's own are laid out in --help.
inline constexpr options::HelpLayout kRadioHelpLayout{
    .column = 24, .wideColumn = 27, .valueSeparator = '='};

// The line that refuses `error`: a refused value as "--unit expects ...".
std::string DescribeRadioOptionError(const options::OptionError& error);

}  // namespace selkin::sim
