// selkin-radio-sim as a process: first line, one session, signals, bad options.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedClient.h"

extern char** environ;

namespace selkin::sim::test {
namespace {

using namespace std::chrono_literals;

// Reads from `fd` until `stop` is found, the end of the stream or 10 s.
std::string ReadUntil(int fd, const std::string& stop) {
  std::string text;
  while (text.find(stop) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    // The timeout covers one wait for data and starts again after each read. On a timeout or an
    // error the caller gets what has arrived so far.
    if (poll(&p, 1, 10000) <= 0) break;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// The tool with its output and errors on pipes; killed and reaped if a test
// leaves it running.
class RadioSimProcess {
 public:
  // Takes args by value because argv points into these strings. If a pipe or the spawn fails, pid_
  // ends up as -1 and Started() is false.
  explicit RadioSimProcess(std::vector<std::string> args) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    if (pipe2(err, O_CLOEXEC) != 0) {
      close(out[0]);
      close(out[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry O_CLOEXEC, so they survive the exec while the child's
    // original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // Goes in before the pointers are taken: a later insertion could move the strings and leave
    // argv dangling.
    args.insert(args.begin(), SELKIN_RADIO_SIM);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, SELKIN_RADIO_SIM, &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write ends closed, the child's exit shows as the end of the stream;
    // otherwise ReadUntil would sit out its timeout.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~RadioSimProcess() {
    // Wait sets pid_ to -1, so a reaped process is not signalled again; kill with -1 would reach
    // every process this user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }
  bool Started() const { return pid_ > 0; }
  int Out() const { return out_; }
  int Err() const { return err_; }
  pid_t Pid() const { return pid_; }
  // The exit status, or -1 when it did not exit normally.
  int Wait() {
    // Blocks without a time limit and needs a child still to be reaped, because waitpid with -1
    // takes any child.
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

std::string DevicePath(const RadioSimProcess& sim) {
  std::string line = ReadUntil(sim.Out(), "\n");
  return line.substr(0, line.find('\n'));
}

TEST(RadioSimTool, PrintsTheDeviceFirstAndEndsAfterOneSessionWithOnce) {
  RadioSimProcess sim({"--once", "--unit=256"});
  ASSERT_TRUE(sim.Started());
  const std::string path = DevicePath(sim);
  ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;

  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  // Raw mode keeps the terminal from echoing, translating or line-buffering the protocol bytes.
  cfmakeraw(&t);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
  FdLine line(fd);
  ScriptedClient client(line);
  ASSERT_TRUE(client.Match(9600)) << client.Error();
  // Wait below relies on this close to end the session. One burst of ten zeros and its answer give
  // the 10 bytes in and 1 out.
  close(fd);

  EXPECT_EQ(sim.Wait(), 0);
  EXPECT_NE(ReadUntil(sim.Err(), "\n").find("session 1: 10 bytes in, 1 out, 0 violations"),
            std::string::npos);
}

TEST(RadioSimTool, EndsCleanlyOnSigterm) {
  RadioSimProcess sim({});
  ASSERT_TRUE(sim.Started());
  // The device line shows that the program is up; a SIGTERM before it handles the signal would
  // kill it and make Wait return -1.
  ASSERT_FALSE(DevicePath(sim).empty());
  ASSERT_EQ(kill(sim.Pid(), SIGTERM), 0);
  EXPECT_EQ(sim.Wait(), 0);
}

// Help, version and usage errors, in selkin-flash's manner.
TEST(RadioSimTool, AnswersHelpVersionAndUsageErrorsLikeTheFlasher) {
  const struct {
    std::vector<std::string> args;
    int exitStatus;
    const char* outStart;
    const char* err;
  } cases[] = {
      {{"-h"}, 0, "Usage: selkin-radio-sim [OPTION]...\n", ""},
      {{"--help"}, 0, "Usage: selkin-radio-sim [OPTION]...\n", ""},
      {{"--version"}, 0, "selkin-radio-sim 1.07\n", ""},
      {{"--unit", "70000"},
       2,
       "",
       "selkin-radio-sim: --unit expects a number from 0 to 65535\n"
       "Try 'selkin-radio-sim --help'.\n"},
      {{"--bogus"},
       2,
       "",
       "selkin-radio-sim: unknown option '--bogus'\nTry 'selkin-radio-sim --help'.\n"},
  };
  for (const auto& c : cases) {
    RadioSimProcess sim(c.args);
    ASSERT_TRUE(sim.Started());
    const std::string where = ::testing::PrintToString(c.args);
    // Nothing reads the pipes until the program has ended, so its output has to fit in them.
    EXPECT_EQ(sim.Wait(), c.exitStatus) << where;
    // Both ends are closed once the program has ended: read to the end.
    const std::string out = ReadUntil(sim.Out(), std::string(1, '\0'));
    const std::string err = ReadUntil(sim.Err(), std::string(1, '\0'));
    EXPECT_EQ(out.rfind(c.outStart, 0), 0u) << where << out;
    EXPECT_EQ(err, c.err) << where;
  }
}

}  // namespace
}  // namespace selkin::sim::test
