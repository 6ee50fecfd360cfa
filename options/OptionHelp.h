#pragma once

#include <cstddef>
#include <string>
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

}  // namespace selkin::options
