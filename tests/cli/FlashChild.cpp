/*
 * Starts the selkin-flash program as a child process and collects its standard output through a
 * pipe, its standard error through a temporary file and its exit status. WaitForOutput and Finish
 * both add to one output buffer through ReadSome, so nothing read while waiting is lost to the
 * final result. Finish comes last, since it reaps the child and clears the pid; the destructor
 * kills a child that was never reaped.
 */
#include "FlashChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

extern char** environ;

namespace selkin {
// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWholeFile(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

std::map<std::string, std::string> FilesIn(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  // With an error code a missing folder gives an empty map instead of an exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    files[entry.path().string()] = ReadWholeFile(entry.path().string());
  }
  return files;
}

FlashProcess::FlashProcess(const std::vector<std::string>& args, Stdio stdio,
                           const sigset_t* blocked) {
  char errTemplate[] = "/tmp/selkin-flash-err-XXXXXX";
  const int errFd = mkstemp(errTemplate);
  errPath_ = errTemplate;
  int outPipe[2];
  if (errFd < 0 || pipe2(outPipe, O_CLOEXEC) != 0) return;
  outFd_ = outPipe[0];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdio.closeAll) {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      posix_spawn_file_actions_addclose(&actions, fd);
    }
  } else {
    if (!stdio.terminal.empty()) {
      // Opened without O_NOCTTY by a session leader: its controlling terminal.
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdio.terminal.c_str(), O_RDWR, 0);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    // With stdio.out set, nobody writes to the pipe, so reading meets its end at once and the
    // collected output stays empty.
    posix_spawn_file_actions_adddup2(&actions, stdio.out >= 0 ? stdio.out : outPipe[1],
                                     STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, stdio.err >= 0 ? stdio.err : errFd, STDERR_FILENO);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  short flags = 0;
  if (blocked != nullptr) {
    posix_spawnattr_setsigmask(&attributes, blocked);
    flags |= POSIX_SPAWN_SETSIGMASK;
  }
  // Attributes take effect before the file actions, so the child already leads its session when it
  // opens the terminal.
  if (stdio.newSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attributes, flags);
  pid_ = SpawnFlash(args, actions, &attributes, stdio.runThrough, stdio.environment);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or the pipe would never report its end and Finish would
  // wait forever.
  close(outPipe[1]);
  close(errFd);
}

FlashProcess::~FlashProcess() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) close(outFd_);
  unlink(errPath_.c_str());
}

// Searches everything read so far, so text that came earlier matches at once. False means the time
// ran out or the output ended.
bool FlashProcess::WaitForOutput(const std::string& text, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (out_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
  }
  return true;
}

// Needs a started child that is not yet reaped: after Finish the pid is -1, which kill takes as
// every process it may signal.
void FlashProcess::Signal(int signal) {
  kill(pid_, signal);
}

bool FlashProcess::ExitsWithin(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      // The status is kept for Finish, which must not wait for the same child again.
      reaped_ = true;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

ProgramRun FlashProcess::Finish() {
  // Drains the pipe before waiting: a child blocked on a full pipe would never exit.
  while (ReadSome(-1)) {
  }
  ProgramRun run;
  if (!reaped_ && waitpid(pid_, &status_, 0) == pid_) reaped_ = true;
  // A child ended by a signal has no exit code, so exitStatus keeps its initial value.
  if (reaped_ && WIFEXITED(status_)) run.exitStatus = WEXITSTATUS(status_);
  pid_ = -1;
  run.out = out_;
  run.err = ReadWholeFile(errPath_);
  return run;
}

bool FlashProcess::ReadSome(int timeoutMs) {
  pollfd fd{outFd_, POLLIN, 0};
  if (poll(&fd, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  const ssize_t n = read(outFd_, buffer, sizeof buffer);
  if (n <= 0) return false;
  out_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

pid_t SpawnFlash(const std::vector<std::string>& args, const posix_spawn_file_actions_t& actions,
                 const posix_spawnattr_t* attributes, const std::vector<std::string>& runThrough,
                 const std::vector<std::string>& environment) {
  std::vector<std::string> argvText = runThrough;
  argvText.push_back(SELKIN_FLASH_PATH);
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only once argvText is complete, because growing it could move the strings.
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> envText = environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& mine : environment)
      replaced = replaced || nameOf(mine) == nameOf(entry);
    // An inherited variable is dropped when the caller sets the same name, so the child sees one
    // value.
    if (!replaced) envText.push_back(entry);
  }
  // Set, and not to nothing (which would mean ~/.local/state).
  bool stateHome = false;
  for (const std::string& entry : envText) {
    // For "XDG_STATE_HOME=" the sign is at 14 and the size is 15; 15 < 15 is false, so it counts
    // as unset.
    stateHome =
        stateHome || (nameOf(entry) == "XDG_STATE_HOME" && entry.find('=') + 1 < entry.size());
  }
  if (!stateHome) {
    ADD_FAILURE() << "selkin-flash would write its logs into the user's ~/.local/state: the suite "
                     "gives every test XDG_STATE_HOME (tests/CMakeLists.txt)";
    return -1;
  }
  std::vector<char*> env;
  for (std::string& entry : envText) env.push_back(entry.data());
  env.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, attributes, argv.data(), env.data()) != 0) pid = -1;
  return pid;
}

ProgramRun RunFlash(const std::vector<std::string>& args, Stdio stdio) {
  FlashProcess process(args, std::move(stdio));
  // EXPECT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(process.started());
  return process.Finish();
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace selkin
