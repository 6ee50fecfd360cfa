#include "options/OptionParser.h"

#include <cstddef>

namespace selkin::options {

std::optional<OptionError> ParseOptions(const std::vector<Option>& table,
                                        std::span<const std::string> args, ValueForm form) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::size_t eq = form == ValueForm::kNextOnly ? std::string::npos : arg.find('=');
    OptionError error;
    error.argument = arg;
    error.name = arg.substr(0, eq);
    error.hasValue = eq != std::string::npos;
    std::string_view value = error.hasValue ? std::string_view(arg).substr(eq + 1) : "";
    auto fail = [&error](OptionErrorKind kind) {
      error.kind = kind;
      return error;
    };

    if (arg.empty() || arg.front() != '-') return fail(OptionErrorKind::kUnexpectedArgument);
    const Option* option = FindOption(table, error.name);
    if (option == nullptr) return fail(OptionErrorKind::kUnknownOption);
    if (option->valueName.empty()) {
      if (error.hasValue) return fail(OptionErrorKind::kValueNotTaken);
    } else if (!error.hasValue) {
      if (form == ValueForm::kAfterEqualsOnly || i + 1 >= args.size()) {
        return fail(OptionErrorKind::kMissingValue);
      }
      value = args[++i];
    }
    if (!option->take(value, error.reason)) return fail(OptionErrorKind::kValueRefused);
  }
  return std::nullopt;
}

const Option* FindOption(const std::vector<Option>& table, std::string_view name) {
  for (const Option& option : table) {
    if (option.name == name || (!option.alias.empty() && option.alias == name)) return &option;
  }
  return nullptr;
}

std::string DescribeError(const OptionError& error) {
  switch (error.kind) {
    case OptionErrorKind::kUnknownOption:
      return "unknown option '" + error.name + "'";
    case OptionErrorKind::kUnexpectedArgument:
      return "unexpected argument '" + error.argument + "'";
    case OptionErrorKind::kMissingValue:
      return error.name + " needs a value";
    case OptionErrorKind::kValueNotTaken:
      return error.name + " takes no value";
    case OptionErrorKind::kValueRefused:
      break;
  }
  return error.reason;
}

}  // namespace selkin::options
