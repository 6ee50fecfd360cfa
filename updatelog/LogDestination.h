#pragma once

#include <filesystem>
#include <string>

namespace selkin {

// Where an update's log goes: the platform's log folder (a new file there,
// named by the time, the folder kept to its last logs), a folder of the
// caller's choosing treated alike, a file the user named (--log FILE), or
// nowhere (--no-log).
struct LogDestination {
  enum class Kind { kDefaultFolder, kFolder, kFile, kNone };

  static LogDestination DefaultFolder() { return {Kind::kDefaultFolder, {}}; }
  static LogDestination Folder(std::filesystem::path folder) {
    return {Kind::kFolder, std::move(folder)};
  }
  static LogDestination File(std::filesystem::path file) { return {Kind::kFile, std::move(file)}; }
  static LogDestination None() { return {Kind::kNone, {}}; }

  Kind kind = Kind::kDefaultFolder;
  std::filesystem::path path;  // the folder or the file; empty for the default folder
};

// How writing one log ended.
struct LogOutcome {
  enum class Kind { kWritten, kNotWritten, kNoLog };
  Kind kind = Kind::kNoLog;
  std::filesystem::path path;  // kWritten: the file written
  // kNotWritten: one sentence for the user, e.g. "The update log could not be
  // written to /x/y: Permission denied."
  std::string failure;
};

// `path` as UTF-8 (on Windows it is held in UTF-16), for messages and logs.
std::string PathText(const std::filesystem::path& path);

}  // namespace selkin
