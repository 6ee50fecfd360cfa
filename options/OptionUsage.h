#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace selkin::options {

// One word of a usage line: an option ("--port"), or a choice of options
// ("--help | --version"), with the name of its value; or, without an option,
// a value alone ("OPTION").
struct UsageWord {
  std::vector<std::string> options = {};
  std::string valueName = {};
  bool optional = false;  // in brackets: "[--yes]"
  bool repeated = false;  // "...": "--port PORT..."
};

// One way to run a program: its words after the program's name.
using UsageForm = std::vector<UsageWord>;

// "--port PORT", "[--rate RATE]", "--help | --version", "[OPTION]...".
std::string UsageWordText(const UsageWord& word);

// The usage lines of --help: "Usage: PROGRAM ..." for the first form and
// "       PROGRAM ..." for each other, each wrapped before a word that would
// pass `width` columns and continued under the first word after the name.
std::string UsageLines(std::string_view program, const std::vector<UsageForm>& forms,
                       std::size_t width = 80);

}  // namespace selkin::options
