#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace selkin {

// Creates `folder` and every missing folder above it, each new one private to
// the user (Linux: mode 0700; Windows: the access of the folder it is made in,
// the user's own profile). Folders that exist are left as they are. On
// failure `error` says why.
bool CreatePrivateFolders(const std::filesystem::path& folder, std::string& error);

// One log file, from its open to its close; closed exactly once.
class LogFile {
 public:
  enum class Created { kYes, kExists, kFailed };

  LogFile() = default;
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // A new file of the user's alone (0600), never one that is there already: a
  // name that exists, a planted link included, gives kExists.
  Created CreateNew(const std::filesystem::path& path, std::string& error);
  // The file the user named, created or emptied (a device such as /dev/null
  // is written as it is); it must not keep the log waiting (a FIFO without a
  // reader fails).
  bool OpenNamed(const std::filesystem::path& path, std::string& error);

  bool Write(std::string_view text, std::string& error);
  // Flushes a file on a disk to it, so that a log is not lost when the machine
  // goes down soon after an update, then closes.
  bool Close(std::string& error);

 private:
  std::intptr_t handle_ = -1;  // a descriptor, or a Windows HANDLE
};

}  // namespace selkin
