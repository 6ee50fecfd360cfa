#include "options/OptionUsage.h"

namespace selkin::options {

std::string UsageWordText(const UsageWord& word) {
  std::string text;
  for (const std::string& option : word.options) {
    if (!text.empty()) text += " | ";
    text += option;
  }
  if (!word.valueName.empty()) {
    if (!text.empty()) text += ' ';
    text += word.valueName;
  }
  if (word.optional) text = '[' + text + ']';
  if (word.repeated) text += "...";
  return text;
}

std::string UsageLines(std::string_view program, const std::vector<UsageForm>& forms,
                       std::size_t width) {
  const std::string first = "Usage: ";
  std::string text;
  for (std::size_t f = 0; f < forms.size(); ++f) {
    std::string line = (f == 0 ? first : std::string(first.size(), ' ')) + std::string(program);
    const std::size_t indent = line.size() + 1;
    bool wordOnLine = false;
    for (const UsageWord& word : forms[f]) {
      const std::string piece = UsageWordText(word);
      if (wordOnLine && line.size() + 1 + piece.size() > width) {
        text += line + '\n';
        line.assign(indent - 1, ' ');
        wordOnLine = false;
      }
      line += ' ';
      line += piece;
      wordOnLine = true;
    }
    text += line + '\n';
  }
  return text;
}

}  // namespace selkin::options
