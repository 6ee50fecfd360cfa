/*
 * Finds the default log folder on Linux through two replaceable lookups, the environment and the
 * account database. DefaultLogFolder takes the first absolute path it meets, so the account is
 * asked only when neither XDG_STATE_HOME nor HOME gives one.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "updatelog/LogLocation.h"

namespace selkin {

namespace fs = std::filesystem;

namespace {

// A relative path would move with the working directory, so it counts as none.
std::optional<fs::path> Absolute(const std::optional<fs::path>& path) {
  if (path && path->is_absolute()) return path;
  return std::nullopt;
}

std::optional<fs::path> AccountHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no limit; 16384 bytes serve then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves `found` null.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
    return std::nullopt;
  }
  // pw_dir points into `buffer`, so it is copied into the path before that goes away.
  return fs::path(found->pw_dir);
}

}  // namespace

LogFolderSources SystemLogFolderSources() {
  LogFolderSources sources;
  sources.environment = [](const char* name) -> std::optional<fs::path> {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') return std::nullopt;
    return fs::path(value);
  };
  sources.account = AccountHome;
  return sources;
}

std::optional<fs::path> DefaultLogFolder(const LogFolderSources& sources, std::string& error) {
  if (const auto state = Absolute(sources.environment("XDG_STATE_HOME"))) {
    return *state / "selkin-update" / "logs";
  }
  std::optional<fs::path> home = Absolute(sources.environment("HOME"));
  if (!home) home = Absolute(sources.account());
  if (!home) {
    error = "no home folder is known (HOME is not set and the account has none)";
    return std::nullopt;
  }
  return *home / ".local" / "state" / "selkin-update" / "logs";
}

}  // namespace selkin
