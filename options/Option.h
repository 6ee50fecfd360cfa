#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace selkin::options {

// Takes an option's value (empty for a flag). False refuses it, with `reason`
// saying why in the words the program's error line shows.
using Take = std::function<bool(std::string_view value, std::string& reason)>;

// One row of a program's option table: how the option is spelt, whether a
// value follows it, what takes the value, and what --help says about it.
struct Option {
  std::string name = {};   // "--port"
  std::string alias = {};  // another spelling listed before it ("-h"), or empty
  // What --help calls the value ("PORT"); empty for a flag, which takes none.
  std::string valueName = {};
  Take take = {};
  // The text --help shows beside it, lines separated by '\n'; empty keeps the
  // option out of the help (a second spelling that is not advertised).
  std::string help = {};
  // What the manual page says after the help text, in sentences of its own
  // (line breaks are spaces there); empty when the help text says it all.
  std::string manual = {};
};

}  // namespace selkin::options
