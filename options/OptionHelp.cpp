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

std::string TermLines(const std::vector<std::pair<std::string, std::string>>& rows,
                      const HelpLayout& layout) {
  std::string text;
  for (const auto& [term, meaning] : rows) {
    std::string line = std::string(kIndent, ' ') + term;
    if (line.size() + kGap <= layout.column) {
      line.resize(layout.column, ' ');
    } else if (layout.wideColumn != 0) {
      line.resize(std::max(layout.wideColumn, line.size() + kGap), ' ');
    } else {
      text += line + '\n';
      line.assign(layout.column, ' ');
    }
    std::string_view rest = meaning;
    for (;;) {
      const std::size_t end = rest.find('\n');
      text += line;
      text += rest.substr(0, end);
      text += '\n';
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
      line.assign(layout.column, ' ');
    }
  }
  return text;
}

std::vector<Option> Described(std::vector<Option> table) {
  for (Option& option : table) option.take = {};
  return table;
}

std::string HelpLines(const std::vector<Option>& table, const HelpLayout& layout) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const Option& option : table) {
    if (!option.help.empty())
      rows.emplace_back(Spelling(option, layout.valueSeparator), option.help);
  }
  return TermLines(rows, layout);
}

}  // namespace selkin::options
