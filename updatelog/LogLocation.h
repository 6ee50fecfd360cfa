#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace selkin {

// Where the facts that place the log folder come from; the system's own by
// default, replaceable for tests.
struct LogFolderSources {
  // An environment variable as a path; nothing when it is unset or empty.
  std::function<std::optional<std::filesystem::path>(const char* name)> environment;
  // Linux: the user's home folder from the account database (getpwuid).
  // Windows: the local application-data folder (SHGetKnownFolderPath).
  std::function<std::optional<std::filesystem::path>()> account;
};

LogFolderSources SystemLogFolderSources();

// The folder the logs go to by default. Linux: $XDG_STATE_HOME/selkin-update/logs,
// or ~/.local/state/selkin-update/logs when XDG_STATE_HOME is unset or not an
// absolute path (the home from HOME, or from the account when HOME is not an
// absolute path). Windows: the local application-data folder (the known folder,
// else %LOCALAPPDATA%) with "Selkin Update\logs". Nothing is created here. On
// failure, nothing, and `error` says why.
std::optional<std::filesystem::path> DefaultLogFolder(const LogFolderSources& sources,
                                                      std::string& error);

}  // namespace selkin
