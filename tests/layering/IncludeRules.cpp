#include "IncludeRules.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>

namespace selkin::test {
namespace {

namespace fs = std::filesystem;

// What each layer may include besides itself: whole layers ("serial"), single
// headers ("serial/PortTables.h"), or the toolkit ("Qt"). Each layer is a
// top-level folder. The arrows run one way: serial/ at the bottom, the windows
// and programs on top.
const std::map<std::string, std::set<std::string>>& FolderRules() {
  static const std::map<std::string, std::set<std::string>> rules = {
      {"version", {}},
      // How every program reads its command line: the standard library only.
      {"options", {}},
      {"serial", {}},
      // Keeps the system awake during an update, on the platform's own calls.
      {"awake", {}},
      {"engine", {"serial", "awake"}},
      // The simulated radio reads its options from a table, knows the port
      // tables and implements the driver interface; of the rest of the serial
      // layer it shares only how a timed wake learns its own lateness.
      {"sim", {"options", "serial/PortTables.h", "serial/SerialDriver.h", "serial/SleepLead.h"}},
      // What every front end says: the dialog's texts and the result messages.
      {"words", {"engine"}},
      // The log of every update, for the command line and both windows alike.
      {"updatelog", {"words", "engine", "serial"}},
      // What the dialog decides, for every window: no toolkit.
      {"dialog", {"words", "engine", "serial", "updatelog"}},
      // One copy of a window at a time, on the platform's own calls.
      {"guard", {"serial"}},
      // The Qt window on the dialog's core, and its programs.
      {"qtui", {"dialog", "words", "guard", "engine", "serial", "version", "Qt"}},
      // The native Windows window on the same core, and its application object.
      {"winui", {"dialog", "words", "guard", "engine", "serial", "version"}},
      // The command line says what the window says, from the same words, and
      // logs each update as the windows do.
      {"cli", {"awake", "engine", "options", "serial", "sim", "updatelog", "version", "words"}},
      // The help page and the icons; the icons' drawing program uses Qt.
      {"assets", {"Qt"}},
      // The writer of the manual pages reads the programs' own option tables.
      {"packaging", {"cli/options/CliOptions.h", "options", "sim/RadioSimCommandLine.h"}},
  };
  return rules;
}

// The layer a path (relative to the root) lies in: its top-level folder.
std::string LayerOf(const std::string& path) {
  return path.substr(0, path.find('/'));
}

// Files that may use more than their folder: the demo window's main wires the
// simulated radio to the window; the simulator's program fills closed standard
// descriptors, tells its version and its help, as every program does.
const std::map<std::string, std::set<std::string>>& FileRules() {
  static const std::map<std::string, std::set<std::string>> rules = {
      {"qtui/DemoMain.cpp", {"sim"}},
      {"sim/tool/main.cpp",
       {"serial/StandardDescriptors.h", "serial/StandardOutputText.h", "version"}},
  };
  return rules;
}

// Folders that may use everything, and folders that hold no layer.
const std::set<std::string>& UncheckedFolders() {
  static const std::set<std::string> folders = {"tests", "bench", "fuzz", "build", "out", "docs"};
  return folders;
}

bool IsCxxFile(const fs::path& path) {
  static const std::set<std::string> extensions = {".h", ".hpp", ".cpp", ".cc", ".inl"};
  return extensions.count(path.extension().string()) > 0;
}

// The folder-relative name of a quoted include seen from `file` (relative to
// the root): "serial/X.h" stays, "../serial/X.h" is resolved, "X.h" is the
// file's own folder.
std::string ResolveQuoted(const fs::path& file, const std::string& included) {
  if (included.rfind("../", 0) == 0 || included.rfind("./", 0) == 0) {
    return (file.parent_path() / included).lexically_normal().generic_string();
  }
  if (included.find('/') == std::string::npos) {
    return (file.parent_path() / included).generic_string();
  }
  return included;
}

// The delimiter ('<' or '"') and name of an #include line; false for any other line.
bool ParseInclude(const std::string& line, char& delimiter, std::string& name) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return false;
  at = line.find_first_not_of(" \t", at + 1);
  const std::string keyword = "include";
  if (at == std::string::npos || line.compare(at, keyword.size(), keyword) != 0) return false;
  at = line.find_first_not_of(" \t", at + keyword.size());
  if (at == std::string::npos || (line[at] != '<' && line[at] != '"')) return false;
  delimiter = line[at];
  const std::size_t end = line.find(delimiter == '<' ? '>' : '"', at + 1);
  if (end == std::string::npos) return false;
  name = line.substr(at + 1, end - at - 1);
  return true;
}

// Qt's headers: <QString>, <QtTest>, <QtWidgets/QDialog>.
bool IsQtHeader(const std::string& name) {
  return name.size() >= 2 && name[0] == 'Q' &&
         (std::isupper(static_cast<unsigned char>(name[1])) != 0 || name[1] == 't');
}

bool Allowed(const std::set<std::string>& allowed, const std::string& folder,
             const std::string& header) {
  return allowed.count(folder) > 0 || allowed.count(header) > 0;
}

void CheckFile(const fs::path& root, const fs::path& relative,
               std::vector<std::string>& violations) {
  const std::string folder = LayerOf(relative.generic_string());
  std::set<std::string> allows = FolderRules().at(folder);
  if (const auto extra = FileRules().find(relative.generic_string()); extra != FileRules().end()) {
    allows.insert(extra->second.begin(), extra->second.end());
  }

  std::ifstream in(root / relative);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    char delimiter = 0;
    std::string included;
    if (!ParseInclude(line, delimiter, included)) continue;
    std::string usedFolder;
    std::string header;
    if (delimiter == '<') {
      if (!IsQtHeader(included)) continue;  // the standard library, the OS
      usedFolder = "Qt";
      header = included;
    } else {
      header = ResolveQuoted(relative, included);
      usedFolder = LayerOf(header);
    }
    if (usedFolder == folder || Allowed(allows, usedFolder, header)) continue;
    violations.push_back(relative.generic_string() + ":" + std::to_string(number) + ": includes " +
                         included + ", which " + folder + "/ may not use");
  }
}

}  // namespace

std::vector<std::string> LayeringViolations(const fs::path& root) {
  std::vector<std::string> violations;
  std::vector<fs::path> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    // A build folder inside the sources (CMakeCache.txt) holds generated files.
    if (!entry.is_directory() || name.empty() || name.front() == '.' ||
        UncheckedFolders().count(name) > 0 || fs::exists(entry.path() / "CMakeCache.txt")) {
      continue;
    }
    folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());

  for (const fs::path& folderPath : folders) {
    const std::string folder = folderPath.filename().string();
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folderPath)) {
      if (entry.is_regular_file() && IsCxxFile(entry.path())) {
        files.push_back(entry.path().lexically_relative(root));
      }
    }
    if (files.empty()) continue;
    std::sort(files.begin(), files.end());
    if (FolderRules().count(folder) == 0) {
      violations.push_back(folder + "/: holds C++ files but has no layering rule");
      continue;
    }
    for (const fs::path& file : files) CheckFile(root, file, violations);
  }
  return violations;
}

}  // namespace selkin::test
