// selkin-flash as a user runs it, against the simulated radio on a
// pseudo-terminal and the stand-in logind on a private bus: the system is kept
// awake for the update, and with --trace the trace says so.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PrivateSystemBus.h"
#include "engine/ResultCodes.h"
#include "sim/PtyRadioServer.h"
#include "sim/RadioOptions.h"

// POSIX leaves this declaration to the program. RunFlash hands it to posix_spawn, so selkin-flash
// sees the DBUS_SYSTEM_BUS_ADDRESS that a bus fixture has set in this process.
extern char** environ;

namespace selkin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The exit status stays -1 when the program could not be started or was ended by a signal, which
// no real exit status (0 to 255) can be mistaken for.
struct FlashRun {
  int exitStatus = -1;
  std::vector<std::string> err;  // standard error's lines
};

// The built program with `args`, standard input and output on /dev/null,
// standard error read at its end.
FlashRun RunFlash(const std::vector<std::string>& args) {
  FlashRun run;
  // A file, not a pipe: the child can write any amount while the parent only waits for it, and
  // nothing blocks on a full pipe. The process id keeps test processes that run side by side
  // apart.
  const std::filesystem::path errPath =
      std::filesystem::temp_directory_path() / ("selkin-awake-trace-" + std::to_string(getpid()));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all{SELKIN_FLASH_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken only once `all` is complete, since a later insertion could move the
  // strings they point into.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0) << "selkin-flash could not be started";
  // ASSERT_EQ cannot be used in a function that returns a value, so the failure is recorded above
  // and the run is left here by hand, before waitpid is given a pid that names no child.
  if (spawned != 0) return run;
  int status = 0;
  // A signal that interrupts the wait is no end of the child, so the wait is taken up again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  std::ifstream in(errPath);
  for (std::string line; std::getline(in, line);) run.err.push_back(line);
  std::filesystem::remove(errPath);
  return run;
}

// The index of the first line holding `text`, or -1.
long Find(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos) return static_cast<long>(i);
  }
  return -1;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::ostringstream all;
  for (const std::string& l : lines) all << l << '\n';
  return all.str();
}

class FlashTraceAwakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A radio that answers the synchronisation wrongly: an update that opens
    // the port, sends and fails within a second.
    sim::RadioOptions options;
    options.faults.push_back(sim::Fault::Replace(sim::ReplyPoint::kSync, {0xAB}));
    radio_ = std::make_unique<sim::PtyRadioServer>(options);
    std::string error;
    // A fatal failure here keeps the test body from running without a radio; TearDown is still
    // called.
    ASSERT_TRUE(radio_->Start(&error)) << error;
  }
  void TearDown() override { radio_->Stop(); }

  FlashRun Update(bool trace) {
    std::vector<std::string> args{"--port", radio_->DevicePath(), "--rate", "115200", "--yes"};
    if (trace) args.push_back("--trace");
    return RunFlash(args);
  }

  std::unique_ptr<sim::PtyRadioServer> radio_;
};

TEST_F(FlashTraceAwakeTest, TheTraceTellsTheLockTakenBeforeTheOpenAndReleasedAfterTheClose) {
  // The bus has to be there before Update, because the program inherits the address from the
  // environment at the moment it is spawned.
  PrivateSystemBus bus(StandInLogind::kLocks);
  ASSERT_EQ(bus.Failure(), "");
  const FlashRun run = Update(true);
  EXPECT_EQ(run.exitStatus, ERR_COMM) << Joined(run.err);
  const long taken = Find(run.err, "] keep awake: logind inhibitor lock taken (sleep:idle, block)");
  const long opened = Find(run.err, "] open " + radio_->DevicePath() + ": ok");
  const long closed = Find(run.err, "] close");
  const long released = Find(run.err, "] keep awake: inhibitor lock released");
  ASSERT_GE(taken, 0) << Joined(run.err);
  ASSERT_GE(released, 0) << Joined(run.err);
  // `taken` is at least 0 by now, so a missing open line, with its index of -1, fails this check
  // too.
  EXPECT_LT(taken, opened);
  EXPECT_LT(closed, released);
  EXPECT_TRUE(bus.WaitForLine("released 1"));
  // The match is on the whole list, so a second lock or a second release would fail it as well.
  EXPECT_THAT(bus.Lines(),
              ElementsAre("inhibit 1 sleep:idle|Selkin Update|A radio's firmware is being "
                          "rewritten|block",
                          "released 1"));
}

// Kept awake all the same, without a word.
TEST_F(FlashTraceAwakeTest, WithoutTheTraceTheLockIsHeldSilently) {
  PrivateSystemBus bus(StandInLogind::kLocks);
  ASSERT_EQ(bus.Failure(), "");
  const FlashRun run = Update(false);
  EXPECT_EQ(run.exitStatus, ERR_COMM) << Joined(run.err);
  EXPECT_THAT(Joined(run.err), Not(HasSubstr("keep awake")));
  EXPECT_TRUE(bus.WaitForLine("released 1"));
  // One line for the inhibit call and one for its release: the lock was taken even though the
  // trace is off.
  EXPECT_EQ(bus.Lines().size(), 2u);
}

TEST_F(FlashTraceAwakeTest, WithoutABusTheUpdateGoesOnAndTheTraceSaysWhy) {
  // No daemon is started; the variable names a socket that does not exist until the test ends and
  // the old value is put back.
  const SystemBusAddress nowhere("unix:path=/nonexistent/selkin-no-bus");
  const FlashRun run = Update(true);
  EXPECT_EQ(run.exitStatus, ERR_COMM) << Joined(run.err);
  const long refused = Find(run.err,
                            "] keep awake: not possible, the update goes on and the system may "
                            "sleep: no system bus at unix:path=/nonexistent/selkin-no-bus (No "
                            "such file or directory)");
  ASSERT_GE(refused, 0) << Joined(run.err);
  // The refusal has to be told before the first traced line of this kind. If nothing was sent,
  // Find gives -1 and the check fails.
  EXPECT_LT(refused, Find(run.err, "] TX 55"));
  EXPECT_EQ(Find(run.err, "released"), -1);
}

}  // namespace
}  // namespace selkin::test
