#include "PrivateSystemBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace selkin::test {
namespace {

constexpr const char* kVariable = "DBUS_SYSTEM_BUS_ADDRESS";

// The program `name` names: itself when it holds a '/', else the first in PATH.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  // With "/usr/bin:/bin" the first turn has start 0 and end 8, the second start 9 and end 13, the
  // size; start is then 14 and the loop ends.
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return name;
}

// Starts `argv` with standard output into a new pipe, whose reading end is
// returned in `out`; -1 when it could not be started. The program is ended
// with this process, also when a failing test ends it before its fixtures.
pid_t Spawn(const std::vector<std::string>& argv, int& out) {
  out = -1;
  // The search and the argument list both allocate memory, so they are done before the fork: in
  // the child, another thread's lock on the allocator could be held for good.
  const std::string program = FindProgram(argv[0]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int ends[2];
  // Close-on-exec keeps both ends out of the programs started here; the copy that dup2 puts on
  // standard output does not carry the flag and survives execve.
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  // Taken before the fork: if the parent dies before prctl has run, no signal will come, and the
  // child can tell only by its changed parent.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls a forked child of a threaded process may make.
    if (dup2(ends[1], STDOUT_FILENO) < 0 || prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 ||
        getppid() != parent) {
      _exit(127);
    }
    execve(program.c_str(), args.data(), environ);
    _exit(127);
  }
  // While this process held a writing end itself, reading would never come to the end of the pipe.
  // A program that cannot be executed shows just that way: a valid pid, then an end without a
  // line.
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return -1;
  }
  out = ends[0];
  return pid;
}

// Reads one line from `fd` within `waitMs`; false at its end or when none came.
bool ReadLine(int fd, std::string& line, int waitMs) {
  line.clear();
  // One deadline for the whole line, so bytes that trickle in do not extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char c = 0;
    // Read byte by byte, so that whatever follows the newline stays in the pipe for ReadLines.
    const ssize_t n = read(fd, &c, 1);
    if (n <= 0) return false;
    if (c == '\n') return true;
    line += c;
  }
}

void Stop(pid_t& pid) {
  // This guard matters: kill with -1 would signal every process this one may signal, and with 0
  // its whole process group.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  pid = -1;
}

}  // namespace

SystemBusAddress::SystemBusAddress(const std::string& address) {
  // The value is copied, as setenv may invalidate the pointer getenv gave. An unset variable
  // leaves before_ empty, and the destructor then unsets it again.
  if (const char* now = std::getenv(kVariable)) before_ = now;
  setenv(kVariable, address.c_str(), 1);
}

SystemBusAddress::~SystemBusAddress() {
  if (before_) {
    setenv(kVariable, before_->c_str(), 1);
  } else {
    unsetenv(kVariable);
  }
}

PrivateSystemBus::PrivateSystemBus(StandInLogind logind) {
  Start(logind);
}

void PrivateSystemBus::Start(StandInLogind logind) {
  int daemonOut = -1;
  // With --nofork the daemon stays the child whose pid is kept, so Stop reaches it.
  daemon_ = Spawn({"dbus-daemon", "--config-file=" SELKIN_TEST_BUS_CONFIG, "--nofork", "--nosyslog",
                   "--print-address"},
                  daemonOut);
  if (daemon_ < 0) {
    failure_ = "dbus-daemon could not be started";
    return;
  }
  const bool told = ReadLine(daemonOut, address_, 10000);
  close(daemonOut);
  if (!told || address_.empty()) {
    failure_ = "dbus-daemon did not say its address";
    return;
  }
  variable_.emplace(address_);
  if (logind == StandInLogind::kNone) return;

  std::vector<std::string> argv{SELKIN_TEST_LOGIND};
  if (logind == StandInLogind::kRefuses) argv.push_back("--refuse");
  if (logind == StandInLogind::kSilent) argv.push_back("--silent");
  logind_ = Spawn(argv, logindOut_);
  std::string line;
  // Waiting for "ready" means the name is owned before a test makes its first call. The line is
  // consumed here and does not show up in Lines().
  if (logind_ < 0 || !ReadLine(logindOut_, line, 10000) || line != "ready") {
    failure_ = "the stand-in logind did not start (" + line + ")";
  }
}

PrivateSystemBus::~PrivateSystemBus() {
  Stop(logind_);
  Stop(daemon_);
  if (logindOut_ >= 0) close(logindOut_);
}

// Callers hold mutex_. A read may end inside a line: from "released 1\nrel" one line is stored and
// "rel" waits in partial_ for the next read.
bool PrivateSystemBus::ReadLines(int waitMs) {
  if (logindOut_ < 0) return false;
  pollfd p{logindOut_, POLLIN, 0};
  if (poll(&p, 1, waitMs) <= 0) return false;
  char buffer[512];
  const ssize_t n = read(logindOut_, buffer, sizeof buffer);
  if (n <= 0) {
    // The stand-in has ended: nothing more will come.
    close(logindOut_);
    logindOut_ = -1;
    return false;
  }
  partial_.append(buffer, static_cast<std::size_t>(n));
  for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
    lines_.push_back(partial_.substr(0, end));
    partial_.erase(0, end + 1);
  }
  return true;
}

std::vector<std::string> PrivateSystemBus::Lines() {
  std::lock_guard lock(mutex_);
  // Everything the stand-in has written by now is in the pipe.
  while (ReadLines(0)) {
  }
  return lines_;
}

bool PrivateSystemBus::WaitForLine(const std::string& line, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::lock_guard lock(mutex_);
  // Lines read earlier count too, and the whole line has to match: "released 10" does not satisfy
  // a wait for "released 1".
  while (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || logindOut_ < 0) return false;
    ReadLines(static_cast<int>(left.count()));
  }
  return true;
}

// The descriptor that reads the directory is counted as well. It is there in each call, so compare
// two counts and do not rely on one alone.
std::size_t OpenDescriptorCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

}  // namespace selkin::test
