// Runs the real selkin-flash program against the simulated radio on a
// pseudo-terminal, through the real POSIX driver, as a user would.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../updatelog/TempFolder.h"
#include "FlashChild.h"
#include "PtyRadioTest.h"
#include "cli/options/CliOptions.h"
#include "engine/FirmwareImages.h"
#include "engine/ResultCodes.h"
#include "serial/PosixSerialDriver.h"
#include "sim/PtyRadioServer.h"
#include "sim/RadioOptions.h"
#include "support/PseudoTerminal.h"
#include "updatelog/UpdateRecorder.h"
#include "words/AboutTexts.h"

namespace selkin {
namespace {

using FlashEndToEndTest = PtyRadioTest;

// A pseudo-terminal is no real serial port: stand-in images go to it unasked.
// The update leaves its log in the log folder, and says nothing of it.
TEST_F(FlashEndToEndTest, UpdatesTheRadioAndTellsTheWindowsWords) {
  StartRadio(sim::RadioOptions{});
  const test::TempFolder state;
  const ProgramRun run =
      RunFlash({"--port", path_, "--rate", "115200", "--yes"},
               Stdio{.environment = {"XDG_STATE_HOME=" + state.path().string()}});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // Without a terminal each phase gets one line (at least the long transfer shows).
  EXPECT_TRUE(Contains(run.out, "Transferring the firmware...\n")) << run.out;
  EXPECT_TRUE(Contains(run.out,
                       "Completed!  The firmware has been updated.\n\n"
                       "To return the Selkin to normal mode: \n\n"
                       "1. Remove the power supply cable from the Selkin.\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "6. Execute the FULL RESET of the Selkin.\n\nTime taken: "))
      << run.out;
  // The rate the engine settled on.
  EXPECT_TRUE(Contains(run.out, " s at 115200 bit/s\n")) << run.out;
  EXPECT_EQ(run.err, "");

  const auto logs = FilesIn(state.path() / "selkin-update" / "logs");
  ASSERT_EQ(logs.size(), 1u);
  const std::string& log = logs.begin()->second;
  for (const std::string& line :
       {std::string("Tool:           selkin-flash "), "Image:          " + LoggedImageIdentity(),
        "Port:           " + path_ + "\n", "Device:         " + path_ + "\n",
        std::string("Rate asked for: 115200\n"), std::string("Rate used:      115200 bit/s\n"),
        std::string("Outcome:        succeeded\n"), std::string("Result code:    0x00 (0)\n")}) {
    EXPECT_TRUE(Contains(log, line)) << line << " in\n" << log;
  }
  // Each phase with its start and length, in order.
  const std::size_t prepare = log.find("\n  Preparing to transfer the firmware...   ");
  const std::size_t transfer = log.find("\n  Transferring the firmware...    ");
  const std::size_t verify = log.find("\n  Verifying the firmware...    ");
  EXPECT_TRUE(prepare < transfer && transfer < verify && verify != std::string::npos) << log;
  EXPECT_FALSE(Contains(log, "Trace:")) << "a success keeps no trace: " << log;

  // The radio saw a clean session and holds the image.
  ASSERT_TRUE(radio_->WaitForSessions(1, std::chrono::seconds(10)));
  const auto sessions = radio_->Sessions();
  EXPECT_EQ(sessions.front().violationCount, 0u);
  const auto& image = EmbeddedImages().firmware;
  EXPECT_EQ(radio_->Flash(), std::vector<std::uint8_t>(image.begin(), image.end()));
}

// A radio error ends the run with its code and the report says where. 0x90 is
// also the tool's code for a port it could not open: the window's message
// stays, but the report says the radio sent it and gives no port advice.
TEST_F(FlashEndToEndTest, ARadioErrorEndsWithItsCodeAndIsToldApartFromTheTools) {
  sim::RadioOptions options;
  options.faults.push_back(sim::Fault::Error(sim::ReplyPoint::kDeviceSelect, 0x90));
  StartRadio(options);
  const ProgramRun run = RunFlash({"--port", path_, "--rate", "115200", "--yes", "--trace"});
  EXPECT_EQ(run.exitStatus, ERR_PORT_OPEN);
  EXPECT_TRUE(Contains(run.err,
                       "Failed to open serial port.\n"
                       "Failed while selecting the device: the radio answered with its error code "
                       "0x90.\n"
                       "Result code: 0x90 (144), sent by the radio (not selkin-flash's own code of "
                       "that number)\n"))
      << run.err;
  EXPECT_FALSE(Contains(run.err, "dialout")) << run.err;
  EXPECT_FALSE(Contains(run.err, "is busy")) << run.err;
  EXPECT_FALSE(Contains(run.err, "Check that")) << run.err;
  // The trace tells it too, stamped like its byte lines.
  EXPECT_TRUE(Contains(run.err, "] Failed while selecting the device: the radio answered"))
      << run.err;
}

TEST_F(FlashEndToEndTest, ASilentRadioIsNotDetectedAndTheTraceShowsTheBursts) {
  sim::RadioOptions options;
  options.silent = true;
  StartRadio(options);
  const ProgramRun run = RunFlash({"--port", path_, "--yes", "--trace"});
  EXPECT_EQ(run.exitStatus, ERR_NOT_DETECTED);
  EXPECT_TRUE(Contains(run.err,
                       "Could not detect the Selkin.\n"
                       "Failed while matching the radio's rate: no answer to the bursts at 9600, "
                       "4800 or 2400 bit/s.\n"
                       "Result code: 0x91 (145)\n"))
      << run.err;
  EXPECT_TRUE(Contains(run.err, "switch S201")) << run.err;
  // The device opened, not the COM name the engine asks for it by.
  EXPECT_TRUE(Contains(run.err, "] open " + path_ + ": ok\n")) << run.err;
  EXPECT_FALSE(Contains(run.err, "open COM1")) << run.err;
  EXPECT_TRUE(Contains(run.err, "] rate 9600: ok\n")) << run.err;
  EXPECT_TRUE(Contains(run.err, "] TX 00\n")) << run.err;
  EXPECT_TRUE(Contains(run.err, "] close\n")) << run.err;
  EXPECT_TRUE(Contains(run.err, "] Failed while matching the radio's rate: ")) << run.err;
}

TEST_F(FlashEndToEndTest, APortAnotherProgramHoldsEndsWith144AndSaysSo) {
  StartRadio(sim::RadioOptions{});
  PosixSerialDriver holder([this](const char*) { return path_; });
  const PortHandle held = holder.OpenPort("COM1", false);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const ProgramRun run = RunFlash({"--port", path_, "--yes"});
  holder.ClosePort(held);
  EXPECT_EQ(run.exitStatus, ERR_PORT_OPEN);
  EXPECT_TRUE(Contains(run.err,
                       "Failed to open serial port.\n"
                       "Failed while opening the port: the port could not be opened.\n"
                       "Result code: 0x90 (144)\n" +
                           path_ + " is busy"))
      << run.err;
}

// A path that opens but is no serial device gets no advice about groups or
// busy ports: the user picked the wrong thing.
TEST(FlashNotASerialDeviceTest, NullFileAndPipeAreNotSerialDevices) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("selkin-flash-not-serial-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "file") << "x";
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const std::string& path :
       {std::string("/dev/null"), (dir / "file").string(), (dir / "fifo").string()}) {
    const ProgramRun run =
        RunFlash({"--port", path, "--rate", "115200", "--yes", "--allow-standin-data"});
    EXPECT_EQ(run.exitStatus, ERR_PORT_OPEN) << path;
    EXPECT_TRUE(Contains(run.err,
                         "Failed to open serial port.\n"
                         "Failed while opening the port: the port could not be opened.\n"
                         "Result code: 0x90 (144)\n" +
                             path + " is not a serial device"))
        << run.err;
    EXPECT_FALSE(Contains(run.err, "dialout")) << run.err;
  }
  std::filesystem::remove_all(dir);
}

// Ctrl-C, a polite kill and a hang-up of the terminal all cancel the update:
// the port is given back and the exit status is the cancel's.
TEST_F(FlashEndToEndTest, CtrlCTermAndHangUpCancelAndTheProgramEndsWithThePortFree) {
  sim::RadioOptions options;
  options.pace = true;  // the boot-program upload alone then takes seconds
  StartRadio(options);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const test::TempFolder state;
    FlashProcess process({"--port", path_, "--yes"},
                         Stdio{.environment = {"XDG_STATE_HOME=" + state.path().string()}});
    ASSERT_TRUE(process.started());
    ASSERT_TRUE(
        process.WaitForOutput("Preparing to transfer the firmware...\n", std::chrono::seconds(30)));
    process.Signal(signal);
    const ProgramRun run = process.Finish();
    EXPECT_EQ(run.exitStatus, ERR_CANCELLED) << strsignal(signal) << run.err;
    EXPECT_TRUE(Contains(run.out, "Cancelling")) << run.out;
    EXPECT_TRUE(Contains(run.err, "Failed!  The firmware has not been updated.\n")) << run.err;

    // The cancel's log: told as one, with the trace up to the port's close.
    const std::filesystem::path folder = state.path() / "selkin-update" / "logs";
    const auto logs = FilesIn(folder);
    ASSERT_EQ(logs.size(), 1u) << strsignal(signal);
    const std::string& log = logs.begin()->second;
    EXPECT_TRUE(Contains(
        run.err, "The update's log, to send to whoever helps you: " + logs.begin()->first + "\n"))
        << run.err;
    EXPECT_TRUE(Contains(log,
                         "Outcome:        cancelled\n"
                         "                Failed!  The firmware has not been updated.\n"))
        << log;
    EXPECT_TRUE(Contains(log, "Result code:    0x92 (146)\n")) << log;
    EXPECT_TRUE(Contains(log, "  Preparing to transfer the firmware...   ")) << log;
    EXPECT_TRUE(Contains(log, "  Cancelling: waiting for the update to stop")) << log;
    EXPECT_TRUE(Contains(log, "] restore timeouts\n") && Contains(log, "] close\n")) << log;

    PosixSerialDriver again([this](const char*) { return path_; });
    const PortHandle port = again.OpenPort("COM1", false);
    EXPECT_NE(port, INVALID_HANDLE_VALUE) << "the port is still held";
    if (port != INVALID_HANDLE_VALUE) again.ClosePort(port);
  }
}

// Started as a service might be, with no standard descriptors at all: the
// program's own pipes must not take their places. The update has to run past
// its first progress tick (500 ms): the radio never answers the sync request,
// whose deadline is 1 s. It must end timed out, not cancelled by a progress
// line read as Ctrl-C.
TEST_F(FlashEndToEndTest, StartedWithTheStandardDescriptorsClosedItRunsAsUsual) {
  sim::RadioOptions options;
  options.faults.push_back(sim::Fault::Replace(sim::ReplyPoint::kSync, {}));
  StartRadio(options);
  FlashProcess process({"--port", path_, "--rate", "115200", "--yes"}, Stdio{true, -1});
  ASSERT_TRUE(process.started());
  const ProgramRun run = process.Finish();
  EXPECT_EQ(run.exitStatus, ERR_TIMEOUT);
}

// A pipe that is full and that nobody reads stands for any stopped output (a
// terminal after Ctrl-S). Progress can then not be written, which must hold up
// neither the read deadlines nor Ctrl-C.
class StoppedOutputTest : public FlashEndToEndTest {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    reader_ = fds[0];
    writer_ = fds[1];
    const std::string block(4096, 'x');
    while (write(writer_, block.data(), block.size()) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);
    // Full; the program's writes must block, as they would on a stopped terminal.
    ASSERT_EQ(fcntl(writer_, F_SETFL, 0), 0);
  }
  void TearDown() override {
    close(reader_);
    close(writer_);
    FlashEndToEndTest::TearDown();
  }
  int reader_ = -1;
  int writer_ = -1;
};

TEST_F(StoppedOutputTest, ASilentRadioIsStillGivenUpAtItsDeadline) {
  sim::RadioOptions options;
  options.faults.push_back(sim::Fault::Replace(sim::ReplyPoint::kSync, {}));
  StartRadio(options);
  FlashProcess process({"--port", path_, "--rate", "115200", "--yes"}, Stdio{false, writer_});
  ASSERT_TRUE(process.started());
  // The sync reply's deadline is 1 s, and a failure waits half a second for
  // the output at most. Held up by its output, the program never ended.
  EXPECT_TRUE(process.ExitsWithin(std::chrono::seconds(10))) << "held up by its output";
  const ProgramRun run = process.Finish();
  EXPECT_EQ(run.exitStatus, ERR_TIMEOUT);
  EXPECT_TRUE(Contains(run.err, "Result code: 0x93 (147)\n")) << run.err;
}

TEST_F(StoppedOutputTest, CtrlCStillCancels) {
  sim::RadioOptions options;
  options.pace = true;  // the boot-program upload alone then takes seconds
  StartRadio(options);
  FlashProcess process({"--port", path_, "--yes"}, Stdio{false, writer_});
  ASSERT_TRUE(process.started());
  // The first progress tick has come and found the output stopped.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  process.Signal(SIGINT);
  EXPECT_TRUE(process.ExitsWithin(std::chrono::seconds(10))) << "the cancel was lost";
  const ProgramRun run = process.Finish();
  EXPECT_EQ(run.exitStatus, ERR_CANCELLED) << run.err;
  EXPECT_TRUE(Contains(run.err, "Failed!  The firmware has not been updated.\n")) << run.err;
}

// The trace is written for every byte by the update's worker: a standard error
// that takes nothing must not hold up its deadlines. The port is given back at
// the sync reply's deadline (1 s); the program then waits for its output.
TEST_F(StoppedOutputTest, AStoppedTraceHoldsUpNoDeadline) {
  sim::RadioOptions options;
  options.faults.push_back(sim::Fault::Replace(sim::ReplyPoint::kSync, {}));
  StartRadio(options);
  FlashProcess process({"--port", path_, "--rate", "115200", "--yes", "--trace"},
                       Stdio{false, -1, writer_});
  ASSERT_TRUE(process.started());
  close(writer_);
  writer_ = -1;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the port is taken by then
  PosixSerialDriver again([this](const char*) { return path_; });
  bool given = false;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!given && std::chrono::steady_clock::now() < limit) {
    const PortHandle port = again.OpenPort("COM1", false);
    given = port != INVALID_HANDLE_VALUE;
    if (given) {
      again.ClosePort(port);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  EXPECT_TRUE(given) << "the port was still held: the update waited for its trace";

  ASSERT_EQ(fcntl(reader_, F_SETFL, 0), 0);
  std::string err;
  char buffer[4096];
  for (ssize_t n; (n = read(reader_, buffer, sizeof buffer)) > 0;) {
    err.append(buffer, static_cast<std::size_t>(n));
  }
  const ProgramRun run = process.Finish();
  EXPECT_EQ(run.exitStatus, ERR_TIMEOUT);
  EXPECT_TRUE(Contains(err, "] TX 55\n")) << "the trace was lost";
  EXPECT_LT(err.find("] close"), err.find("Result code: 0x93 (147)\n")) << err.substr(65536);
}

// A full disk or a closed pipe on standard output is said once; the update is
// not disturbed by it and its result is the exit status.
TEST_F(FlashEndToEndTest, AnOutputThatCannotBeWrittenIsReportedOnce) {
  sim::RadioOptions options;
  options.faults.push_back(sim::Fault::Replace(sim::ReplyPoint::kSync, {}));
  StartRadio(options);
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  FlashProcess process({"--port", path_, "--rate", "115200", "--yes"}, Stdio{false, full});
  close(full);
  ASSERT_TRUE(process.started());
  const ProgramRun run = process.Finish();
  EXPECT_EQ(run.exitStatus, ERR_TIMEOUT) << run.err;
  const std::string report =
      "selkin-flash: the progress cannot be written: No space left on device; the update goes "
      "on\n";
  EXPECT_EQ(run.err.find(report), 0u) << run.err;
  EXPECT_EQ(run.err.find(report, 1), std::string::npos) << run.err;
  EXPECT_TRUE(Contains(run.err, "Result code: 0x93 (147)\n")) << run.err;
}

TEST_F(FlashEndToEndTest, ListShowsTheSimulatedPortWithItsRates) {
  const ProgramRun run = RunFlash({"--list", "--simulate"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "COM1  /dev/")) << run.out;
  EXPECT_TRUE(Contains(run.out, "rates: 115200 57600 38400 19200 9600 4800 2400\n")) << run.out;
}

struct QuickCase {
  std::vector<std::string> args;
  int exitStatus;
  const char* out;
  const char* err;
};

// Runs that end before any update: usage errors, help, version, and a start
// nobody could confirm (standard input is not a terminal).
TEST(FlashQuickExitTest, ExitStatusAndWordsBeforeAnyUpdate) {
  const std::string identity = "\n" + ImageIdentityText() + "\n";
  const QuickCase cases[] = {
      {{"--help"}, 0, "Usage: selkin-flash --port PORT", ""},
      {{"--version"}, 0, "selkin-flash 1.07 (", ""},
      // The image it writes, as the about box names it.
      {{"--version"}, 0, identity.c_str(), ""},
      {{"--port", "COM1", "--rate", "1200"}, kExitUsage, "", "unknown rate '1200'"},
      {{"--port", "ttyS0"}, kExitUsage, "", "unknown port 'ttyS0'"},
      {{"--port", "COM1", "--bogus"}, kExitUsage, "", "Try 'selkin-flash --help'"},
      {{"--port", "COM1", "--allow-standin-data"}, kExitUsage, "", "give --yes"},
      // With the option, stand-in images go to any port (here one that is not there).
      {{"--port", "/dev/selkin-no-such-port", "--yes", "--allow-standin-data"},
       ERR_PORT_OPEN,
       "",
       "Failed to open serial port."},
      // Control characters in what the user typed are shown escaped, not obeyed.
      {{"--port", "COM\x1b]0;x\x07"}, kExitUsage, "", "unknown port 'COM\\x1B]0;x\\x07'"},
      {{"--port", "/dev/no-such-tty\n\x1b[2J", "--yes", "--allow-standin-data"},
       ERR_PORT_OPEN,
       "",
       "/dev/no-such-tty\\x0A\\x1B[2J"},
  };
  for (const QuickCase& c : cases) {
    const ProgramRun run = RunFlash(c.args);
    const std::string where = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << where << run.err;
    EXPECT_TRUE(Contains(run.out, c.out)) << where << run.out;
    EXPECT_TRUE(Contains(run.err, c.err)) << where << run.err;
    EXPECT_FALSE(Contains(run.err, "\x1b")) << where << run.err;
  }
}

// A stand-in build judges the port it opened, so one that does not open is no
// "real serial port": the run ends as the update's own open would, in the same
// words whether --allow-standin-data was given or not (and whichever open of
// the update, the rate probe's or the engine's, is the first). Nothing is
// written anywhere. (A real serial device, which is refused, is not on every
// test machine; the Windows program's tests refuse COM1.)
TEST(FlashStandInTest, APortThatDoesNotOpenGetsTheOrdinaryOpenFailure) {
  // Names are shown escaped byte by byte in a locale that is not UTF-8 (in
  // one that is, "Ü" would be shown as it is); the program reads it from the
  // environment it is started with.
  const char* const locale = std::getenv("LC_ALL");
  const std::string localeBefore = locale != nullptr ? locale : "";
  setenv("LC_ALL", "C", 1);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("selkin-standin-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "plain").string();
  std::ofstream(file) << "keep";
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  const std::string notSerial = " is not a serial device: give the serial port";
  const std::string missing = " does not exist: check that the cable";
  struct Row {
    std::string port;
    std::string why;
    Stdio stdio;
  };
  const Row rows[] = {
      {"/dev/null", "/dev/null" + notSerial, {}},
      {"/dev/ttyUSB99", "/dev/ttyUSB99" + missing, {}},
      {file, file + notSerial, {}},
      {dir.string(), dir.string() + notSerial, {}},
      {fifo, fifo + notSerial, {}},
      // Standard input, here /dev/null.
      {"/proc/self/fd/0", "/proc/self/fd/0" + notSerial, {}},
      {"/dev/ptmx", "/dev/ptmx" + notSerial, {}},
      {"/etc/passwd", "/etc/passwd" + notSerial, {}},
      {"/dev/" + std::string(5000, 'x'), std::string(5000, 'x') + missing, {}},
      {"/dev/tty\xC3\x9CSB0", "/dev/tty\\xC3\\x9CSB0" + missing, {}},
      // Without a controlling terminal there is nothing behind /dev/tty.
      {"/dev/tty", "/dev/tty" + missing, Stdio{.newSession = true}},
  };
  // The three runs of a row say the same; their logs' names would differ.
  for (const Row& row : rows) {
    const std::string where = row.port.substr(0, 40);
    if (row.port == "/dev/ttyUSB99" && std::filesystem::exists(row.port)) continue;
    const ProgramRun run = RunFlash({"--port", row.port, "--yes", "--no-log"}, row.stdio);
    EXPECT_EQ(run.exitStatus, ERR_PORT_OPEN) << where << run.err;
    EXPECT_EQ(run.out, "") << where;
    EXPECT_EQ(run.err.find("Failed to open serial port.\n"), 0u) << where << run.err;
    EXPECT_TRUE(Contains(run.err, "Result code: 0x90 (144)\n")) << where << run.err;
    EXPECT_TRUE(Contains(run.err, row.why)) << where << run.err;
    EXPECT_FALSE(Contains(run.err, "real serial port")) << where << run.err;
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{"--allow-standin-data"},
          std::vector<std::string>{"--allow-standin-data", "--rate", "115200"}}) {
      std::vector<std::string> args{"--port", row.port, "--yes", "--no-log"};
      args.insert(args.end(), more.begin(), more.end());
      const ProgramRun allowed = RunFlash(args, row.stdio);
      EXPECT_EQ(allowed.exitStatus, ERR_PORT_OPEN) << where;
      EXPECT_EQ(allowed.err, run.err) << where;
    }
  }
  EXPECT_EQ(ReadWholeFile(file), "keep");
  std::filesystem::remove_all(dir);
  if (locale != nullptr) {
    setenv("LC_ALL", localeBefore.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

// A device the user may not open: the run says so, with the dialout advice,
// before it asks anything.
TEST(FlashStandInTest, ADeviceTheUserMayNotOpenGetsTheDialoutAdvice) {
  test::PseudoTerminal pty;
  Stdio stdio;
  if (geteuid() == 0) {
    // Root may open every device; nobody may not open root's terminal.
    if (access("/usr/bin/setpriv", X_OK) != 0) {
      GTEST_SKIP() << "runs as root, and there is no setpriv to run the program as nobody";
    }
    stdio.runThrough = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  } else {
    ASSERT_EQ(chmod(pty.slavePath().c_str(), 0), 0);
  }
  const ProgramRun run = RunFlash({"--port", pty.slavePath()}, stdio);
  if (run.exitStatus == 126 || run.exitStatus == 127) {
    GTEST_SKIP() << "nobody may not run the program from here: " << run.err;
  }
  EXPECT_EQ(run.exitStatus, ERR_PORT_OPEN) << run.err;
  EXPECT_EQ(run.err.find("Failed to open serial port.\n"), 0u) << run.err;
  EXPECT_TRUE(Contains(run.err, "You are not permitted to open " + pty.slavePath() +
                                    ": add your user to the dialout group"))
      << run.err;
}

// /dev/tty is the controlling terminal; when that is a pseudo-terminal (here
// the simulated radio's), it is no real serial port and the update starts
// unasked. It is cancelled once it has started.
TEST_F(FlashEndToEndTest, APseudoTerminalReachedThroughDevTtyIsNotRefused) {
  StartRadio(sim::RadioOptions{});
  Stdio stdio;
  stdio.newSession = true;
  stdio.terminal = path_;
  FlashProcess process({"--port", "/dev/tty", "--yes"}, stdio);
  ASSERT_TRUE(process.started());
  ASSERT_TRUE(
      process.WaitForOutput("Preparing to transfer the firmware...\n", std::chrono::seconds(30)));
  process.Signal(SIGINT);
  const ProgramRun run = process.Finish();
  EXPECT_EQ(run.exitStatus, ERR_CANCELLED) << run.err;
  EXPECT_FALSE(Contains(run.err, "real serial port")) << run.err;
}

}  // namespace
}  // namespace selkin
