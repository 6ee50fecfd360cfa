#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "options/Option.h"

namespace selkin::options {

// Where an option's value may stand.
enum class ValueForm {
  kAfterEqualsOrNext,  // "--unit=64" or "--unit 64"
  kNextOnly,           // "--unit 64"; an '=' is part of the option's name
  kAfterEqualsOnly,    // "--unit=64": every option is one argument
};

enum class OptionErrorKind {
  kUnknownOption,       // starts with '-' but names no option of the table
  kUnexpectedArgument,  // does not start with '-'
  kMissingValue,        // an option that takes a value came without one
  kValueNotTaken,       // a flag came with "=value"
  kValueRefused,        // the option's Take refused the value
};

// The first argument the table did not take, and why.
struct OptionError {
  OptionErrorKind kind = OptionErrorKind::kUnknownOption;
  std::string name;       // the argument up to its '=' (all of it without one)
  std::string argument;   // the argument as given
  bool hasValue = false;  // it carried "=value"
  std::string reason;     // kValueRefused: what the option's Take said
};

// Hands each argument's value to its option's Take, in order, and stops at
// the first argument that fails. An argument that starts with '-' is an
// option, the value of one that takes a value may be the next argument even
// when that starts with '-'.
std::optional<OptionError> ParseOptions(const std::vector<Option>& table,
                                        std::span<const std::string> args, ValueForm form);

// The row spelt `name` (its name or its alias), or null.
const Option* FindOption(const std::vector<Option>& table, std::string_view name);

// One line without the program's name: "unknown option '--x'",
// "unexpected argument 'x'", "--unit needs a value", "--once takes no value",
// or for a refused value the option's own reason.
std::string DescribeError(const OptionError& error);

}  // namespace selkin::options
