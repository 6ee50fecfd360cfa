#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "options/Option.h"

namespace selkin::options {

// How a table's lines in --help are laid out: each option indented by two,
// its text from `column` on.
struct HelpLayout {
  std::size_t column = 0;
  // Where the text starts after a spelling too long for `column`; 0 puts it
  // on the next line, at `column`.
  std::size_t wideColumn = 0;
  char valueSeparator = ' ';  // "--port PORT"; '=' gives "--unit=N"
};

// The help lines of every option that has a help text, in the table's order,
// each ending in a newline.
std::string HelpLines(const std::vector<Option>& table, const HelpLayout& layout);

// Terms and their texts laid out as the options are (the exit statuses, for
// example): each term indented by two, its text's lines from `column` on.
std::string TermLines(const std::vector<std::pair<std::string, std::string>>& rows,
                      const HelpLayout& layout);

// The table as help and manual pages read it: every row without its Take.
std::vector<Option> Described(std::vector<Option> table);

}  // namespace selkin::options
