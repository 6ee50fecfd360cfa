#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace selkin {

// The built selkin-flash program run as a user would, for the end-to-end tests.

struct ProgramRun {
  int exitStatus = -1;  // -1 when it did not exit (ended by a signal)
  std::string out;
  std::string err;
};

// How the child's standard descriptors are set up, where a test wants other
// than the usual.
struct Stdio {
  bool closeAll = false;  // starts with 0, 1 and 2 closed, as `<&- >&- 2>&-`
  int out = -1;           // this descriptor as standard output instead of the test's pipe
  int err = -1;           // this descriptor as standard error instead of the test's file
  // Starts in a session of its own, so without a controlling terminal; with
  // `terminal`, that one is standard input and becomes the controlling terminal.
  bool newSession = false;
  std::string terminal{};
  // Runs the program through this command (its full path first), e.g. as another user.
  std::vector<std::string> runThrough{};
  // "NAME=value" for the program in place of the test's own, e.g. a log
  // folder of the test's own (XDG_STATE_HOME).
  std::vector<std::string> environment{};
};

// selkin-flash as a child process: standard input from /dev/null (not a
// terminal), standard output through a pipe the test reads, standard error to
// a file read at the end.
class FlashProcess {
 public:
  // `blocked`: the signals it starts with blocked, as a parent's mask leaves them.
  explicit FlashProcess(const std::vector<std::string>& args, Stdio stdio = {},
                        const sigset_t* blocked = nullptr);
  // Kills the program if it has not been reaped.
  ~FlashProcess();

  FlashProcess(const FlashProcess&) = delete;
  FlashProcess& operator=(const FlashProcess&) = delete;

  bool started() const { return pid_ > 0; }

  // Reads standard output until it holds `text` or `limit` has passed.
  bool WaitForOutput(const std::string& text, std::chrono::seconds limit);

  void Signal(int signal);

  // Whether the program ended within `limit` (looked at every 10 ms); a
  // program that did not is killed by the destructor.
  bool ExitsWithin(std::chrono::milliseconds limit);

  // Reads the rest of standard output and waits for the end.
  ProgramRun Finish();

 private:
  // False at the end of the output or when nothing came within `timeoutMs`.
  bool ReadSome(int timeoutMs);

  pid_t pid_ = -1;
  int status_ = 0;
  bool reaped_ = false;
  int outFd_ = -1;
  std::string errPath_;
  std::string out_;
};

// Starts the built program with `args` (through `runThrough` when given), in
// the test's environment with `environment` in place; -1 when it could not be
// started. Every update leaves a log: a program without a log folder of the
// suite's (XDG_STATE_HOME) would write into the user's own, and fails the test.
pid_t SpawnFlash(const std::vector<std::string>& args, const posix_spawn_file_actions_t& actions,
                 const posix_spawnattr_t* attributes = nullptr,
                 const std::vector<std::string>& runThrough = {},
                 const std::vector<std::string>& environment = {});

ProgramRun RunFlash(const std::vector<std::string>& args, Stdio stdio = {});

bool Contains(const std::string& text, const std::string& part);

// All of a file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The files in `folder` (none where it is not there), each one's text by its
// path.
std::map<std::string, std::string> FilesIn(const std::filesystem::path& folder);

}  // namespace selkin
