/*
 * Finds the default log folder on Windows. The known folder comes first, and LOCALAPPDATA is read
 * only when that is missing or not absolute.
 */
#include "serial/Win32.h"
// After windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>

#include "updatelog/LogLocation.h"

namespace selkin {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> LocalAppData() {
  PWSTR path = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path);
  std::optional<fs::path> folder;
  // Copied into a path of its own, as the system's string is freed next.
  if (SUCCEEDED(hr) && path != nullptr && path[0] != L'\0') folder = fs::path(path);
  // Freed whether or not the call worked.
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

LogFolderSources SystemLogFolderSources() {
  LogFolderSources sources;
  sources.environment = [](const char* name) -> std::optional<fs::path> {
    // Widened character by character, which is right for ASCII names. The wide lookup keeps a
    // value, such as a profile path, that the narrow code page could not hold.
    const std::wstring wide(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide.c_str());
    if (value == nullptr || value[0] == L'\0') return std::nullopt;
    return fs::path(value);
  };
  sources.account = LocalAppData;
  return sources;
}

std::optional<fs::path> DefaultLogFolder(const LogFolderSources& sources, std::string& error) {
  std::optional<fs::path> base = sources.account();
  if (!base || !base->is_absolute()) base = sources.environment("LOCALAPPDATA");
  // Tested again, because the variable may be unset or relative as well.
  if (!base || !base->is_absolute()) {
    error = "the local application data folder is not known (LOCALAPPDATA is not set)";
    return std::nullopt;
  }
  return *base / "Selkin Update" / "logs";
}

}  // namespace selkin
