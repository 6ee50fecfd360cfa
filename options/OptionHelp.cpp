#include "options/OptionHelp.h"

#include <algorithm>
#include <string_view>

namespace selkin::options {
namespace {

constexpr std::size_t kIndent = 2;
constexpr std::size_t kGap = 2;  // at least this much between a spelling and its text

// "--port PORT", "-h, --help", "--unit=N".
std::string Spelling(const Option& option, char valueSeparator) {
  std::string text = option.alias.empty() ? option.name : option.alias + ", " + option.name;
  if (!option.valueName.empty()) text += valueSeparator + option.valueName;
  return text;
}

}  // namespace

std::string HelpLines(const std::vector<Option>& table, const HelpLayout& layout) {
  std::string text;
  for (const Option& option : table) {
    if (option.help.empty()) continue;
    std::string line = std::string(kIndent, ' ') + Spelling(option, layout.valueSeparator);
    if (line.size() + kGap <= layout.column) {
      line.resize(layout.column, ' ');
    } else if (layout.wideColumn != 0) {
      line.resize(std::max(layout.wideColumn, line.size() + kGap), ' ');
    } else {
      text += line + '\n';
      line.assign(layout.column, ' ');
    }
    std::string_view help = option.help;
    for (;;) {
      const std::size_t end = help.find('\n');
      text += line;
      text += help.substr(0, end);
      text += '\n';
      if (end == std::string_view::npos) break;
      help.remove_prefix(end + 1);
      line.assign(layout.column, ' ');
    }
  }
  return text;
}

}  // namespace selkin::options
