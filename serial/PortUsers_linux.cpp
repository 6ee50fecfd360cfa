#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "serial/PortInfo.h"
#include "serial/PortUsers.h"

namespace selkin {

namespace fs = std::filesystem;

namespace {

// The longest lock file worth reading: ten digits and a newline, with room.
constexpr std::size_t kLockFileLimit = 64;

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (in) std::getline(in, line);
  return line;
}

std::string ProgramOf(const SystemPlaces& places, int pid) {
  return FirstLine(fs::path(places.procRoot) / std::to_string(pid) / "comm");
}

bool ProcessLives(int pid) {
  return kill(pid, 0) == 0 || errno == EPERM;
}

// The pid a lock file names, 0 for none it could be read as.
int LockFilePid(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return 0;
  char bytes[kLockFileLimit];
  in.read(bytes, sizeof bytes);
  const std::size_t size = static_cast<std::size_t>(in.gcount());
  if (size == sizeof(int)) {
    // The old binary form: the pid as the locker's own int.
    int pid = 0;
    std::memcpy(&pid, bytes, sizeof pid);
    return pid > 0 ? pid : 0;
  }
  // The ASCII form: "%10d\n", leading blanks and all.
  std::size_t at = 0;
  while (at < size && (bytes[at] == ' ' || bytes[at] == '\t')) ++at;
  long long pid = 0;
  std::size_t digits = 0;
  for (; at < size && bytes[at] >= '0' && bytes[at] <= '9' && digits < 10; ++at, ++digits) {
    pid = pid * 10 + (bytes[at] - '0');
  }
  while (at < size && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r')) ++at;
  if (digits == 0 || at != size || pid <= 0 || pid > INT32_MAX) return 0;
  return static_cast<int>(pid);
}

std::optional<std::uint64_t> DeviceNumber(const std::string& devicePath) {
  struct stat info {};
  if (stat(devicePath.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return std::nullopt;
  return info.st_rdev;
}

// The kernel's consoles: /sys/class/tty/console/active names those the
// console writes to ("tty0 ttyS0"), /proc/consoles lists them a line each.
std::vector<std::string> KernelConsoles(const SystemPlaces& places) {
  std::vector<std::string> names;
  std::istringstream active(FirstLine(fs::path(places.sysRoot) / "class/tty/console/active"));
  for (std::string name; active >> name;) names.push_back(name);
  std::ifstream listed(fs::path(places.procRoot) / "consoles");
  for (std::string line; std::getline(listed, line);) {
    std::istringstream words(line);
    std::string name;
    if (words >> name) names.push_back(name);
  }
  return names;
}

// /proc/<pid>/stat's tty_nr: the kernel's own encoding of a device number.
std::uint64_t ControllingTerminal(const fs::path& statFile) {
  const std::string stat = FirstLine(statFile);
  // The name in parentheses may hold anything; the fields follow the last ')'.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  long long ppid = 0, pgrp = 0, session = 0, ttyNr = 0;
  if (!(fields >> state >> ppid >> pgrp >> session >> ttyNr) || ttyNr <= 0) return 0;
  const auto nr = static_cast<std::uint64_t>(ttyNr);
  const unsigned int major = static_cast<unsigned int>((nr >> 8) & 0xfff);
  const unsigned int minor = static_cast<unsigned int>((nr & 0xff) | ((nr >> 12) & 0xfff00));
  return makedev(major, minor);
}

}  // namespace

std::optional<PortHolder> LiveLockHolder(const std::string& devicePath,
                                         const SystemPlaces& places) {
  std::vector<std::string> names{fs::path(devicePath).filename().string()};
  const std::string resolved = TerminalNameOf(devicePath);
  if (!resolved.empty() && resolved != names.front()) names.push_back(resolved);
  for (const std::string& dir : places.lockDirs) {
    for (const std::string& name : names) {
      if (name.empty()) continue;
      const int pid = LockFilePid(fs::path(dir) / ("LCK.." + name));
      if (pid == 0 || pid == getpid() || !ProcessLives(pid)) continue;
      return PortHolder{pid, ProgramOf(places, pid), true};
    }
  }
  return std::nullopt;
}

std::optional<PortHolder> OpenHolder(const std::string& devicePath, const SystemPlaces& places) {
  const std::optional<std::uint64_t> device = DeviceNumber(devicePath);
  if (!device) return std::nullopt;
  const PortReservation r = PortUsers(places).Of(devicePath);
  if ((r.state == PortState::kBusy || r.state == PortState::kLogin) && !r.holder.fromLockFile) {
    return r.holder;
  }
  return std::nullopt;
}

PortUsers::PortUsers(SystemPlaces places) : places_(std::move(places)) {
  consoles_ = KernelConsoles(places_);
  const int self = getpid();
  // Processes come and go while they are looked at: every step is asked for
  // its error rather than left to throw.
  std::error_code ec;
  for (fs::directory_iterator it(places_.procRoot, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path dir = it->path();
    const std::string name = dir.filename().string();
    if (name.empty() || name.size() > 9 ||
        name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const int pid = std::stoi(name);
    if (pid == self) continue;
    const PortHolder holder{pid, ProgramOf(places_, pid), false};
    if (const std::uint64_t tty = ControllingTerminal(dir / "stat"); tty != 0) {
      uses_.push_back({tty, holder, true});
    }
    // Another user's descriptors cannot be read: that process stays unseen.
    std::error_code fdError;
    for (fs::directory_iterator fd(dir / "fd", fdError), fdEnd; !fdError && fd != fdEnd;
         fd.increment(fdError)) {
      struct stat info {};
      if (stat(fd->path().c_str(), &info) == 0 && S_ISCHR(info.st_mode)) {
        uses_.push_back({info.st_rdev, holder, false});
      }
    }
  }
}

PortReservation PortUsers::Of(const std::string& devicePath) const {
  const std::string name = TerminalNameOf(devicePath);
  for (const std::string& console : consoles_) {
    if (!name.empty() && console == name) return {PortState::kConsole, {}};
  }
  if (const std::optional<std::uint64_t> device = DeviceNumber(devicePath)) {
    for (const Use& use : uses_) {
      if (use.controlling && use.device == *device) return {PortState::kLogin, use.holder};
    }
    for (const Use& use : uses_) {
      if (!use.controlling && use.device == *device) return {PortState::kBusy, use.holder};
    }
  }
  if (std::optional<PortHolder> lock = LiveLockHolder(devicePath, places_)) {
    return {PortState::kBusy, *lock};
  }
  return {};
}

}  // namespace selkin
