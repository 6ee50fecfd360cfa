// Writes a program's manual page from its template: the prose is the
// template's, the synopsis, the options and the exit statuses come from the
// tables that the program's --help is made of, so that the two cannot drift
// apart. Run by the build:
//   selkin_man_page PROGRAM TEMPLATE OUTPUT VERSION
// A template line that is only a marker (@SYNOPSIS@, @OPTIONS@, and for
// selkin-flash @EXIT_STATUS@ and @CABLE_EXIT_STATUS@) is replaced by that
// part; @PROJECT_VERSION@ anywhere by VERSION. A marker the program has no
// part for, or a part whose marker is missing, fails the build.
#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "cli/options/CliOptions.h"
#include "options/OptionRoff.h"
#include "sim/RadioSimCommandLine.h"

namespace {

using Parts = std::map<std::string, std::string>;

bool PartsOf(const std::string& program, Parts& parts) {
  namespace o = selkin::options;
  if (program == "selkin-flash") {
    // The manual page is the POSIX program's: ports are named as there.
    parts["@SYNOPSIS@"] = o::RoffSynopsis(program, selkin::UsageForms());
    parts["@OPTIONS@"] = o::RoffOptions(selkin::DescribedOptions(selkin::PortSyntax::kPosix));
    parts["@EXIT_STATUS@"] = o::RoffTerms(selkin::UpdateExitStatuses());
    parts["@CABLE_EXIT_STATUS@"] = o::RoffTerms(selkin::CableCheckExitStatuses());
    return true;
  }
  if (program == "selkin-radio-sim") {
    parts["@SYNOPSIS@"] = o::RoffSynopsis(program, selkin::sim::RadioSimUsageForms());
    parts["@OPTIONS@"] = o::RoffOptions(selkin::sim::RadioSimDescribedOptions());
    return true;
  }
  return false;
}

// Whether `line` still holds a marker: @, capitals or underscores, @.
bool HoldsMarker(const std::string& line) {
  for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at + 1)) {
    std::size_t end = at + 1;
    while (end < line.size() &&
           (std::isupper(static_cast<unsigned char>(line[end])) != 0 || line[end] == '_')) {
      ++end;
    }
    if (end > at + 1 && end < line.size() && line[end] == '@') return true;
  }
  return false;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: selkin_man_page PROGRAM TEMPLATE OUTPUT VERSION\n";
    return 2;
  }
  const std::string program = argv[1];
  Parts parts;
  if (!PartsOf(program, parts)) {
    std::cerr << "selkin_man_page: no manual page for " << program << '\n';
    return 2;
  }
  std::ifstream in(argv[2]);
  if (!in) {
    std::cerr << "selkin_man_page: cannot read " << argv[2] << '\n';
    return 1;
  }
  std::ostringstream page;
  std::set<std::string> used;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const auto part = parts.find(line); part != parts.end()) {
      page << part->second;
      used.insert(line);
      continue;
    }
    ReplaceAll(line, "@PROJECT_VERSION@", argv[4]);
    if (HoldsMarker(line)) {
      std::cerr << argv[2] << ':' << number << ": a marker this page has no part for: " << line
                << '\n';
      return 1;
    }
    page << line << '\n';
  }
  for (const auto& [marker, text] : parts) {
    if (used.count(marker) == 0) {
      std::cerr << argv[2] << ": no line " << marker << '\n';
      return 1;
    }
  }
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << page.str();
  out.close();
  if (!out) {
    std::cerr << "selkin_man_page: cannot write " << argv[3] << '\n';
    return 1;
  }
  return 0;
}
