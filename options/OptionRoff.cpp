#include "options/OptionRoff.h"

#include <cctype>

namespace selkin::options {
namespace {

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
}

// Escapes for roff: "\" is "\e", "-" a minus sign "\-" (an option or a path
// must come out as typed, not hyphenated).
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// A sentence: the first letter a capital, a full stop at the end.
std::string Sentence(std::string text) {
  if (text.empty()) return text;
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (text.back() != '.') text += '.';
  return text;
}

// ".B \-\-port" or ".BR \-h ", " \-\-help", then the value in italics.
std::string Tag(const Option& option) {
  std::string line;
  const std::string name = Escaped(option.name);
  if (!option.alias.empty()) {
    line = ".BR " + Escaped(option.alias) + " \", \" " + name;
    if (!option.valueName.empty()) line += " \" \" \\fI" + Escaped(option.valueName) + "\\fR";
    return line + '\n';
  }
  if (option.valueName.empty()) return ".B " + name + '\n';
  return ".BI " + name + " \" " + Escaped(option.valueName) + "\"\n";
}

}  // namespace

std::string RoffText(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const bool startsWord = i == 0 || !IsNameChar(text[i - 1]);
    if (startsWord && c == '-' && i + 2 < text.size() && text[i + 1] == '-' &&
        std::isalpha(static_cast<unsigned char>(text[i + 2])) != 0) {
      std::size_t end = i + 2;
      while (end < text.size() && IsNameChar(text[end])) ++end;
      out += "\\fB" + Escaped(text.substr(i, end - i)) + "\\fR";
      i = end;
      continue;
    }
    if (c == '\n') {
      out += ' ';
    } else {
      out += Escaped(text.substr(i, 1));
    }
    ++i;
  }
  // A line that starts with a dot or an apostrophe would be a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string RoffSynopsis(std::string_view program, const std::vector<UsageForm>& forms) {
  // The alternating font macros join their arguments without a space:
  // ".RB [ \-\-yes ]" is "[--yes]", ".IR PORT ..." is "PORT...".
  std::string text;
  for (std::size_t f = 0; f < forms.size(); ++f) {
    if (f > 0) text += ".br\n";
    text += ".B " + Escaped(program) + '\n';
    for (const UsageWord& word : forms[f]) {
      std::string closing = word.optional ? "]" : "";
      if (word.repeated) closing += "...";
      const std::string tail = closing.empty() ? "" : ' ' + closing;
      if (word.options.empty()) {
        text +=
            ".RI " + std::string(word.optional ? "[ " : "") + Escaped(word.valueName) + tail + '\n';
        continue;
      }
      std::string options;
      for (std::size_t k = 0; k < word.options.size(); ++k) {
        if (k > 0) options += " \" | \" ";
        options += Escaped(word.options[k]);
      }
      const bool alternating = word.options.size() > 1;
      if (word.valueName.empty()) {
        if (word.optional) {
          text += ".RB [ " + options + tail + '\n';
        } else {
          text += (alternating || word.repeated ? ".BR " : ".B ") + options + tail + '\n';
        }
        continue;
      }
      text += (word.optional ? ".RB [ " : alternating ? ".BR " : ".B ") + options + '\n';
      text += ".IR " + Escaped(word.valueName) + tail + '\n';
    }
  }
  return text;
}

std::string RoffOptions(const std::vector<Option>& table) {
  std::string text;
  for (const Option& option : table) {
    if (option.help.empty()) continue;
    text += ".TP\n" + Tag(option);
    std::string paragraph = Sentence(option.help);
    if (!option.manual.empty()) paragraph += ' ' + option.manual;
    text += RoffText(paragraph) + '\n';
  }
  return text;
}

std::string RoffTerms(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string text;
  for (const auto& [term, meaning] : rows) {
    text += ".TP\n.B " + Escaped(term) + '\n' + RoffText(Sentence(meaning)) + '\n';
  }
  return text;
}

}  // namespace selkin::options
