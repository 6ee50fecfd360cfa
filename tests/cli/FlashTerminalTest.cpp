// selkin-flash on a terminal: where the confirmation goes when standard output
// is redirected, and the progress display when the trace shares the terminal.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "FlashChild.h"
#include "PtyRadioTest.h"
#include "TerminalScreen.h"
#include "cli/options/CliOptions.h"
#include "cli/terminal/SameTerminal.h"
#include "cli/terminal/TerminalText.h"
#include "engine/ResultCodes.h"
#include "sim/PtyRadioServer.h"
#include "sim/RadioOptions.h"

namespace selkin {
namespace {

// The user's terminal: a pseudo-terminal, raw so that what the program writes
// arrives unchanged (no newline translation).
class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    if (const char* name = ptsname(master_)) slavePath_ = name;
  }
  ~Terminal() {
    if (master_ >= 0) close(master_);
  }

  int OpenSlave(bool raw) const {
    const int fd = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (raw && fd >= 0 && tcgetattr(fd, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
  }
  // As a window of `columns` would set it; the program asks at each redraw.
  void SetColumns(int columns) const {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    EXPECT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }
  // What is shown until it holds `text`, or `limit` has passed.
  std::string ReadUntil(const std::string& text, std::chrono::seconds limit) const {
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Contains(shown, text)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd fd{master_, POLLIN, 0};
      if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    return shown;
  }
  void Type(const std::string& text) const {
    EXPECT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Everything shown until every program has let go of the terminal, or the limit.
  std::string ReadAll(std::chrono::seconds limit) const {
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd fd{master_, POLLIN, 0};
      if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;  // EIO: the last slave was closed
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    return shown;
  }

 private:
  int master_ = -1;
  std::string slavePath_;
};

TEST(SameTerminalTest, TellsOneTerminalFromAnotherAndFromFiles) {
  Terminal first;
  Terminal second;
  const int a = first.OpenSlave(false);
  const int alsoA = first.OpenSlave(false);
  const int b = second.OpenSlave(false);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(a, 0);
  ASSERT_GE(alsoA, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(null, 0);

  EXPECT_TRUE(OnSameTerminal(a, alsoA)) << "two opens of one terminal";
  EXPECT_TRUE(OnSameTerminal(a, a));
  EXPECT_FALSE(OnSameTerminal(a, b)) << "two terminals";
  // /dev/null is a character device too, but not a terminal.
  EXPECT_FALSE(OnSameTerminal(a, null));
  EXPECT_FALSE(OnSameTerminal(null, null));
  EXPECT_FALSE(OnSameTerminal(a, -1));

  for (int fd : {a, alsoA, b, null}) close(fd);
}

// Starts selkin-flash with the given standard descriptors and closes the
// parent's copies of them.
pid_t StartFlash(const std::vector<std::string>& args, int in, int out, int err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  const pid_t pid = SpawnFlash(args, actions);
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : {in, out, err}) {
    if (fd > STDERR_FILENO) close(fd);
  }
  return pid;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string ReadPipe(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

// Output redirected to a file or pipe: the preparation steps and the question
// still reach the person at the terminal who has to answer them.
TEST(FlashTerminalTest, TheConfirmationIsSeenWhenOutputIsRedirected) {
  Terminal terminal;
  int outPipe[2];
  ASSERT_EQ(pipe2(outPipe, O_CLOEXEC), 0);
  const int in = terminal.OpenSlave(false);
  const int err = terminal.OpenSlave(false);
  ASSERT_GE(in, 0);
  ASSERT_GE(err, 0);
  const pid_t pid = StartFlash({"--port", "COM1", "--allow-standin-data"}, in, outPipe[1], err);
  ASSERT_GT(pid, 0);
  terminal.Type("n\n");
  const std::string shown = terminal.ReadAll(std::chrono::seconds(20));
  const std::string out = ReadPipe(outPipe[0]);
  EXPECT_EQ(ExitStatus(pid), kExitNotStarted);
  EXPECT_TRUE(Contains(shown, "To rewrite Firmware:")) << shown;
  EXPECT_TRUE(Contains(shown, "press Enter to start writing the firmware")) << shown;
  EXPECT_TRUE(Contains(shown, "not started")) << shown;
  EXPECT_EQ(out, "") << "nothing of the question went to the redirected output";
}

// A radio that matches only at 2400 and answers the synchronisation too late:
// the run lasts long enough for progress ticks, then fails with a timeout.
class FlashOnATerminalTest : public PtyRadioTest {
 protected:
  void SetUp() override {
    sim::RadioOptions options;
    options.matchRates = {2400};
    options.faults.push_back(
        sim::Fault::Delay(sim::ReplyPoint::kSync, std::chrono::milliseconds(3000)));
    StartRadio(options);
  }

  // Standard output and standard error on one terminal, as in a plain shell.
  std::string Run(bool trace) {
    Terminal terminal;
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = terminal.OpenSlave(true);
    const int err = terminal.OpenSlave(true);
    std::vector<std::string> args{"--port", path_, "--rate", "115200", "--yes"};
    if (trace) args.push_back("--trace");
    const pid_t pid = StartFlash(args, in, out, err);
    EXPECT_GT(pid, 0);
    const std::string shown = terminal.ReadAll(std::chrono::seconds(30));
    EXPECT_EQ(ExitStatus(pid), ERR_TIMEOUT) << shown;
    return shown;
  }
};

TEST_F(FlashOnATerminalTest, TheTraceOnTheSameTerminalGetsPhaseLinesNotTheBar) {
  // Alone on the terminal, the bar is redrawn in place.
  const std::string plain = Run(false);
  EXPECT_TRUE(Contains(plain, "\rPreparing to transfer the firmware...")) << plain;

  // With the trace its lines would tear the bar: one line per phase instead.
  const std::string traced = Run(true);
  EXPECT_TRUE(Contains(traced, "] TX 55\n")) << traced;
  EXPECT_TRUE(Contains(traced, "\nPreparing to transfer the firmware...\n")) << traced;
  EXPECT_FALSE(Contains(traced, "\r")) << "a line redrawn in place";
}

// The redrawn lines on a real pseudo-terminal of a set width, as a terminal
// would show them: the program reads the width (TIOCGWINSZ) at each redraw.
// The radios match only at 2400 and answer the synchronisation too late, so
// that each run shows a few ticks and ends soon (a reply that did not come in
// time).
class RedrawOnATerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A terminal that moves the cursor, and one that shows UTF-8 (the
    // ellipsis is then one column of three bytes).
    setenv("TERM", "xterm", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    char folder[] = "/tmp/selkin-redraw-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override {
    for (auto& radio : radios_) radio->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // A radio behind a link named as udev names a USB adapter's port.
  std::string Radio(const std::string& serial) {
    sim::RadioOptions options;
    options.matchRates = {2400};
    options.faults.push_back(
        sim::Fault::Delay(sim::ReplyPoint::kSync, std::chrono::milliseconds(3000)));
    radios_.push_back(std::make_unique<sim::PtyRadioServer>(options));
    std::string error;
    EXPECT_TRUE(radios_.back()->Start(&error)) << error;
    const std::string link = folder_ + "/usb-FTDI_FT232R_USB_UART_" + serial + "-if00-port0";
    std::filesystem::create_symlink(radios_.back()->DevicePath(), link);
    return link;
  }

  std::string folder_;
  std::vector<std::unique_ptr<sim::PtyRadioServer>> radios_;
};

// What the terminal shows of the progress, before the outcome's table.
TerminalScreen ProgressShown(const std::string& shown, std::size_t columns,
                             std::size_t widenAt = std::string::npos,
                             std::size_t widerColumns = 0) {
  const std::string progress = shown.substr(0, shown.find("\nPort "));
  TerminalScreen screen(columns);
  screen.Feed(progress.substr(0, widenAt));
  if (widenAt < progress.size()) {
    screen.Resize(widerColumns);
    screen.Feed(progress.substr(widenAt));
  }
  return screen;
}

TEST_F(RedrawOnATerminalTest, ABenchsLinesFitTheTerminalAndFollowItsWidth) {
  std::vector<std::string> args{"--rate", "115200", "--yes"};
  for (const char* serial : {"A10K5XYZ", "A10K6ABC", "B20Q1DEF"}) {
    args.push_back("--port");
    args.push_back(Radio(serial));
  }
  Terminal terminal;
  terminal.SetColumns(50);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = StartFlash(args, in, terminal.OpenSlave(true), terminal.OpenSlave(true));
  ASSERT_GT(pid, 0);
  // The first drawing, at 50 columns; then the window is made wider. A
  // drawing on its way meanwhile was made for 50, and fits 100 as well.
  std::string shown = terminal.ReadUntil("Preparing", std::chrono::seconds(20));
  const std::size_t widenedAt = shown.size();
  terminal.SetColumns(100);
  shown += terminal.ReadAll(std::chrono::seconds(30));
  EXPECT_EQ(ExitStatus(pid), ERR_TIMEOUT) << shown;

  const TerminalScreen narrow = ProgressShown(shown.substr(0, widenedAt), 50);
  const TerminalScreen screen = ProgressShown(shown, 50, widenedAt, 100);
  EXPECT_EQ(screen.wraps(), 0u) << shown;
  EXPECT_EQ(screen.notUnderstood(), 0u) << shown;
  for (const std::string& line : narrow.Lines()) EXPECT_LT(TerminalColumns(line), 50u) << line;
  // The last drawing, on the wider window: each port's end, named by what
  // tells the adapters apart, and more of the name than there was room for.
  const std::vector<std::string> lines = screen.Lines();
  ASSERT_GE(lines.size(), 3u) << shown;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string& line = lines[lines.size() - 3 + i];
    EXPECT_TRUE(Contains(line, std::vector<std::string>{"A10K5XYZ", "A10K6ABC", "B20Q1DEF"}[i]))
        << line;
    EXPECT_TRUE(Contains(line, "  The communication error occurred.")) << line;
    EXPECT_GT(TerminalColumns(line), 50u) << line;
    EXPECT_LT(TerminalColumns(line), 100u) << line;
  }
}

// One radio's line wraps on no terminal narrower than the whole of it; on
// one too narrow even for its shortest form each phase gets a line.
TEST_F(RedrawOnATerminalTest, OneRadiosLineFitsANarrowTerminal) {
  const std::string port = Radio("A10K5XYZ");
  for (const int columns : {60, 16}) {
    Terminal terminal;
    terminal.SetColumns(columns);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = StartFlash({"--port", port, "--rate", "115200", "--yes"}, in,
                                 terminal.OpenSlave(true), terminal.OpenSlave(true));
    ASSERT_GT(pid, 0);
    const std::string shown = terminal.ReadAll(std::chrono::seconds(30));
    EXPECT_EQ(ExitStatus(pid), ERR_TIMEOUT) << shown;
    const std::string progress = shown.substr(0, shown.find("The communication error"));
    if (columns == 60) {
      const TerminalScreen screen = ProgressShown(progress, 60);
      EXPECT_EQ(screen.wraps(), 0u) << progress;
      EXPECT_EQ(screen.notUnderstood(), 0u) << progress;
      EXPECT_TRUE(Contains(progress, "\rPreparing to transfer the firmware... ")) << progress;
    } else {
      EXPECT_FALSE(Contains(progress, "\x1b")) << progress;
      EXPECT_TRUE(Contains(progress, "\rPreparing to transfer the firmware...\n")) << progress;
    }
  }
}

// With --json on the terminal that shows the progress, the record's lines
// would break into the redrawn ones: each phase gets a line, and every record
// starts a line of its own. With the record elsewhere the progress is
// redrawn on standard error.
TEST_F(RedrawOnATerminalTest, TheRecordOnTheSameTerminalGetsLinesPerPhase) {
  const std::string port = Radio("A10K5XYZ");
  {
    Terminal terminal;
    terminal.SetColumns(80);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = StartFlash({"--port", port, "--rate", "115200", "--yes", "--json"}, in,
                                 terminal.OpenSlave(true), terminal.OpenSlave(true));
    ASSERT_GT(pid, 0);
    const std::string shown = terminal.ReadAll(std::chrono::seconds(30));
    EXPECT_EQ(ExitStatus(pid), ERR_TIMEOUT) << shown;
    EXPECT_FALSE(Contains(shown, "\x1b")) << shown;
    EXPECT_TRUE(Contains(shown, "Preparing to transfer the firmware...\n")) << shown;
    std::size_t records = 0;
    // A record is an object that begins with its event; objects nest inside it.
    for (std::size_t at = shown.find("{\"event\""); at != std::string::npos;
         at = shown.find("{\"event\"", at + 1)) {
      ++records;
      EXPECT_TRUE(at == 0 || shown[at - 1] == '\n') << "a record inside a line:\n" << shown;
    }
    EXPECT_GE(records, 2u) << shown;
  }
  {
    Terminal terminal;
    int record[2];
    ASSERT_EQ(pipe2(record, O_CLOEXEC), 0);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = StartFlash({"--port", port, "--rate", "115200", "--yes", "--json"}, in,
                                 record[1], terminal.OpenSlave(true));
    ASSERT_GT(pid, 0);
    const std::string shown = terminal.ReadAll(std::chrono::seconds(30));
    const std::string json = ReadPipe(record[0]);
    EXPECT_EQ(ExitStatus(pid), ERR_TIMEOUT) << shown;
    EXPECT_TRUE(Contains(shown, "\rPreparing to transfer the firmware... ")) << shown;
    EXPECT_FALSE(Contains(json, "Preparing to transfer the firmware... ")) << json;
  }
}

}  // namespace
}  // namespace selkin
