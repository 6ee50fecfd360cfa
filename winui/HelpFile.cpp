#include "winui/HelpFile.h"

#include <vector>

#include "winui/Win32Ui.h"

namespace selkin::winui {

std::string HelpFileBeside(const std::string& programPath) {
  const std::size_t slash = programPath.find_last_of("\\/");
  if (slash == std::string::npos) return {};
  return programPath.substr(0, slash + 1) + kHelpFileName;
}

std::string ProgramHelpFile() {
  // Long paths are allowed on Windows; grow until the whole path fits.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    std::vector<char> path(size, '\0');
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), size);
    if (length == 0) return {};
    if (length < size) return HelpFileBeside(std::string(path.data(), length));
  }
  return {};
}

}  // namespace selkin::winui
