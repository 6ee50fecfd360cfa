#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "serial/PosixSerialDriver.h"
#include "support/PseudoTerminal.h"

namespace selkin {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using test::PseudoTerminal;

// Long enough that a wait which missed its event is plain to see, short enough
// that such a failure does not stall the suite for long.
constexpr milliseconds kLongWait{30000};

termios LineSeenFromMaster(const PseudoTerminal& pty) {
  // Terminal-attribute calls on a master act on its slave.
  termios t{};
  EXPECT_EQ(tcgetattr(pty.master(), &t), 0);
  return t;
}

// The lowest free descriptor; unchanged when nothing leaked.
int NextFreeDescriptor() {
  const int fd = dup(0);
  close(fd);
  return fd;
}

class PosixSerialDriverTest : public ::testing::Test {
 protected:
  PortResolver Resolver() const {
    std::map<std::string, std::string> devices = extraDevices_;
    devices["COM1"] = pty_.slavePath();
    return [devices](const char* name) -> std::string {
      const auto it = devices.find(name);
      return it == devices.end() ? std::string() : it->second;
    };
  }

  PortHandle Open(bool probe = false) {
    const PortHandle port = driver_.OpenPort("COM1", probe);
    if (port != INVALID_HANDLE_VALUE) open_.push_back(port);
    return port;
  }
  void Close(PortHandle port) {
    std::erase(open_, port);
    driver_.ClosePort(port);
  }
  void TearDown() override {
    for (PortHandle port : open_) driver_.ClosePort(port);
  }

  // The engine's way of reading: ask how many bytes wait, sleep until one may
  // have come, ask again. Gives up after a few seconds of silence.
  std::vector<std::uint8_t> ReceiveFromPort(PortHandle port, std::size_t count) {
    std::vector<std::uint8_t> got;
    const auto giveUp = steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < count && steady_clock::now() < giveUp) {
      std::uint32_t waiting = 0;
      if (!driver_.BytesWaiting(port, waiting)) break;
      if (waiting == 0) {
        driver_.WaitReadable(port, milliseconds(250), wake_);
        continue;
      }
      std::uint8_t byte = 0;
      if (!driver_.ReadByte(port, byte)) break;
      got.push_back(byte);
    }
    return got;
  }

  PseudoTerminal pty_;
  std::map<std::string, std::string> extraDevices_;
  PosixSerialDriver driver_{Resolver()};
  WakeSignal wake_;
  std::vector<PortHandle> open_;
};

TEST_F(PosixSerialDriverTest, EveryBytePassesUnchangedBothWays) {
  // NUL, LF, CR, XON, XOFF and 0xFF are the bytes a cooked or flow-controlled
  // line would eat, translate or echo.
  const std::vector<std::uint8_t> bytes{0x00, 0x0A, 0x0D, 0x11, 0x13, 0xFF};
  const PortHandle port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  ASSERT_EQ(driver_.SetLineRate(port, 115200), 1);

  pty_.Write(bytes);
  EXPECT_EQ(ReceiveFromPort(port, bytes.size()), bytes);

  for (std::uint8_t b : bytes) ASSERT_TRUE(driver_.WriteByte(port, b));
  // An echo of the bytes received above would arrive first.
  EXPECT_EQ(pty_.Read(bytes.size()), bytes);
}

TEST_F(PosixSerialDriverTest, SetLineRateSetsRateEightNoneOneWithoutFlowControl) {
  const PortHandle port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  ASSERT_EQ(driver_.SetLineRate(port, 115200), 1);

  const termios t = LineSeenFromMaster(pty_);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B115200));
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);

  // Rates outside the table are refused before the port is touched.
  for (std::uint32_t rate : {0u, 1200u, 230400u}) {
    EXPECT_EQ(driver_.SetLineRate(port, rate), 0) << rate;
    const termios after = LineSeenFromMaster(pty_);
    EXPECT_EQ(std::memcmp(&after, &t, sizeof t), 0) << rate;
  }
}

TEST_F(PosixSerialDriverTest, ProbeHandleTakesRatesButKeepsFlowControlAndLineMode) {
  termios before = LineSeenFromMaster(pty_);
  before.c_cflag |= CRTSCTS;
  ASSERT_EQ(tcsetattr(pty_.master(), TCSANOW, &before), 0);

  const PortHandle probe = Open(true);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(driver_.QueryLineSettings(probe));
  EXPECT_TRUE(driver_.TryLineRate(probe, 57600));
  EXPECT_FALSE(driver_.TryLineRate(probe, 1200));

  const termios t = LineSeenFromMaster(pty_);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B57600));
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_lflag & ICANON, before.c_lflag & ICANON);
}

TEST_F(PosixSerialDriverTest, OpenIsExclusiveInThisAndOtherProcessesEvenForRoot) {
  const PortHandle first = Open();
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  EXPECT_EQ(driver_.OpenPort("COM1", false), INVALID_HANDLE_VALUE);
  EXPECT_EQ(driver_.LastOpenFailure(), PortOpenFailure::kBusy);
  EXPECT_EQ(driver_.OpenPort("COM1", true), INVALID_HANDLE_VALUE);

  // Root passes TIOCEXCL; the lock must still refuse it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixSerialDriver other(Resolver());
    _exit(other.OpenPort("COM1", true) == INVALID_HANDLE_VALUE ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "another process opened a held port (euid " << geteuid() << ")";

  Close(first);
  const PortHandle again = Open();
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  if (again != INVALID_HANDLE_VALUE) Close(again);

  // A released port keeps no exclusive flag, which would refuse a non-root
  // user's next open of a pseudo-terminal.
  const int fd = open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int exclusive = -1;
  EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  close(fd);
}

TEST_F(PosixSerialDriverTest, OpenFailsForAnythingButAnExistingTerminalAndSaysWhy) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("selkin-not-a-tty-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path plainFile = dir / "file";
  const std::filesystem::path fifo = dir / "fifo";
  std::ofstream(plainFile) << "x";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  extraDevices_ = {{"COM2", "/dev/selkin-no-such-device"},
                   {"COM3", plainFile.string()},
                   {"COM5", "/dev/null"},
                   {"COM6", fifo.string()},
                   {"COM7", dir.string()},
                   // A new pseudo-terminal's master, whose slave nobody holds.
                   {"COM8", "/dev/ptmx"},
                   {"COM9", "/dev/" + std::string(5000, 'x')},
                   {"COM10", plainFile.string() + "/ttyS0"}};
  PosixSerialDriver driver(Resolver());

  struct Row {
    const char* name;
    PortOpenFailure why;
  };
  const Row rows[] = {
      {"COM2", PortOpenFailure::kMissing},   {"COM3", PortOpenFailure::kNotSerial},
      {"COM5", PortOpenFailure::kNotSerial}, {"COM6", PortOpenFailure::kNotSerial},
      {"COM7", PortOpenFailure::kNotSerial}, {"COM8", PortOpenFailure::kNotSerial},
      {"COM9", PortOpenFailure::kMissing},   {"COM10", PortOpenFailure::kMissing},
      {"COM4", PortOpenFailure::kUnknown},   {"COM17", PortOpenFailure::kUnknown},
      {"", PortOpenFailure::kUnknown},
  };
  const int freeBefore = NextFreeDescriptor();
  for (const Row& row : rows) {
    for (const bool probe : {false, true}) {
      EXPECT_EQ(driver.OpenPort(row.name, probe), INVALID_HANDLE_VALUE) << row.name;
      EXPECT_EQ(driver.LastOpenFailure(), row.why) << row.name << (probe ? " (probe)" : "");
    }
  }
  EXPECT_EQ(NextFreeDescriptor(), freeBefore) << "a failed open left a descriptor open";
  std::filesystem::remove_all(dir);

  const PortHandle port = driver.OpenPort("COM1", false);
  EXPECT_NE(port, INVALID_HANDLE_VALUE);
  EXPECT_EQ(driver.LastOpenFailure(), PortOpenFailure::kNone);
  driver.ClosePort(port);
}

TEST_F(PosixSerialDriverTest, TimeoutsComeBackExactlyAfterSaveClearRestore) {
  termios odd = LineSeenFromMaster(pty_);
  odd.c_cc[VMIN] = 7;
  odd.c_cc[VTIME] = 3;
  ASSERT_EQ(tcsetattr(pty_.master(), TCSANOW, &odd), 0);
  const PortHandle port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);

  CommTimeouts saved;
  bool savedOk = false;
  ASSERT_TRUE(driver_.SaveAndClearTimeouts(port, saved, savedOk));
  EXPECT_TRUE(savedOk);
  EXPECT_EQ(saved, (CommTimeouts{300, 7, 0, 0, 0}));
  termios cleared = LineSeenFromMaster(pty_);
  EXPECT_EQ(cleared.c_cc[VMIN], 0);
  EXPECT_EQ(cleared.c_cc[VTIME], 0);

  driver_.RestoreTimeouts(port, saved);
  const termios restored = LineSeenFromMaster(pty_);
  EXPECT_EQ(restored.c_cc[VMIN], 7);
  EXPECT_EQ(restored.c_cc[VTIME], 3);

  // A port whose timeouts cannot be read keeps the caller's copy untouched.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const CommTimeouts sentinel{1, 2, 3, 4, 5};
  CommTimeouts notRead = sentinel;
  bool notReadOk = true;
  EXPECT_FALSE(driver_.SaveAndClearTimeouts(pipeFds[0], notRead, notReadOk));
  EXPECT_FALSE(notReadOk);
  EXPECT_EQ(notRead, sentinel);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

// BytesWaiting remembers what the kernel counted, so it need not ask before
// every byte; what it remembers of one port never carries over to the next
// port opened, even with the same descriptor number.
TEST_F(PosixSerialDriverTest, CountedBytesAreReadOnceAndForgottenAtClose) {
  PortHandle port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  pty_.Write({0x11, 0x22, 0x33});
  ASSERT_EQ(ReceiveFromPort(port, 1), std::vector<std::uint8_t>{0x11});
  std::uint32_t count = 0;
  ASSERT_TRUE(driver_.BytesWaiting(port, count));
  EXPECT_EQ(count, 2u);
  Close(port);

  // Drop what the terminal still holds, as the far end may do between sessions.
  const int fd = open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(tcflush(fd, TCIFLUSH), 0);
  close(fd);

  port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(driver_.BytesWaiting(port, count));
  EXPECT_EQ(count, 0u) << "a count from the closed port was reported";
  pty_.Write({0x44});
  EXPECT_EQ(ReceiveFromPort(port, 1), std::vector<std::uint8_t>{0x44});
}

// Waits (a few seconds at most) until the kernel holds `count` received bytes
// for `fd`: a pseudo-terminal hands written bytes to the other side a moment later.
bool KernelHolds(int fd, int count) {
  const auto giveUp = steady_clock::now() + std::chrono::seconds(5);
  int waiting = 0;
  while (ioctl(fd, FIONREAD, &waiting) == 0 && waiting < count && steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  return waiting == count;
}

// Received bytes are taken from the kernel in runs, not one read per byte, yet
// reach the caller one by one, in order, however many there are.
TEST_F(PosixSerialDriverTest, ReceivedBytesAreTakenInRunsAndServedInOrder) {
  const PortHandle port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  const int fd = static_cast<int>(port);

  pty_.Write({0x52, 0x00, 0x00});
  ASSERT_TRUE(KernelHolds(fd, 3));
  std::uint32_t count = 0;
  ASSERT_TRUE(driver_.BytesWaiting(port, count));
  EXPECT_EQ(count, 3u);
  EXPECT_TRUE(KernelHolds(fd, 0)) << "the first look took the whole run";
  EXPECT_EQ(ReceiveFromPort(port, 3), (std::vector<std::uint8_t>{0x52, 0x00, 0x00}));

  // More than the buffer holds: the count covers what the kernel still has.
  std::vector<std::uint8_t> many(1500);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<std::uint8_t>(i % 251);
  pty_.Write(many);
  ASSERT_TRUE(KernelHolds(fd, 1500));
  ASSERT_TRUE(driver_.BytesWaiting(port, count));
  EXPECT_EQ(count, 1500u);
  EXPECT_EQ(ReceiveFromPort(port, many.size()), many);
  ASSERT_TRUE(driver_.BytesWaiting(port, count));
  EXPECT_EQ(count, 0u);
}

// One buffer serves the port being read; a second port read meanwhile gets
// its own bytes, and the first keeps those it had.
TEST_F(PosixSerialDriverTest, BytesOfTwoPortsNeverMix) {
  PseudoTerminal other;
  extraDevices_["COM2"] = other.slavePath();
  PosixSerialDriver driver(Resolver());
  const PortHandle a = driver.OpenPort("COM1", false);
  const PortHandle b = driver.OpenPort("COM2", false);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  pty_.Write({0x01, 0x02, 0x03});
  other.Write({0x09, 0x08});
  ASSERT_TRUE(KernelHolds(static_cast<int>(a), 3));
  ASSERT_TRUE(KernelHolds(static_cast<int>(b), 2));

  std::uint32_t count = 0;
  std::uint8_t byte = 0;
  ASSERT_TRUE(driver.BytesWaiting(a, count));
  ASSERT_TRUE(driver.ReadByte(a, byte));
  EXPECT_EQ(byte, 0x01);
  ASSERT_TRUE(driver.BytesWaiting(b, count));
  EXPECT_EQ(count, 2u);
  std::vector<std::uint8_t> fromB;
  for (int i = 0; i < 2 && driver.ReadByte(b, byte); ++i) fromB.push_back(byte);
  EXPECT_EQ(fromB, (std::vector<std::uint8_t>{0x09, 0x08}));
  ASSERT_TRUE(driver.BytesWaiting(a, count));
  EXPECT_EQ(count, 2u);
  std::vector<std::uint8_t> fromA;
  for (int i = 0; i < 2 && driver.ReadByte(a, byte); ++i) fromA.push_back(byte);
  EXPECT_EQ(fromA, (std::vector<std::uint8_t>{0x02, 0x03}));
  driver.ClosePort(a);
  driver.ClosePort(b);
}

// A run written in one call arrives whole and in order.
TEST_F(PosixSerialDriverTest, WriteBytesPassesARunOnInOrder) {
  const PortHandle port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  const std::vector<std::uint8_t> run{0x50, 0x00, 0x00, 0x00, 0x80, 0x11, 0x13, 0xFF};
  ASSERT_TRUE(driver_.WriteBytes(port, run.data(), run.size()));
  EXPECT_EQ(pty_.Read(run.size()), run);
}

TEST_F(PosixSerialDriverTest, FarEndGoneFailsCallsWithoutHangOrSigpipe) {
  std::signal(SIGPIPE, SIG_DFL);  // a SIGPIPE would end this test's process
  const PortHandle port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  pty_.CloseMaster();

  const auto start = steady_clock::now();
  driver_.WaitReadable(port, kLongWait, wake_);
  EXPECT_LT(steady_clock::now() - start, kLongWait) << "a hung-up port must end the wait";

  std::uint32_t count = 0;
  EXPECT_FALSE(driver_.BytesWaiting(port, count));
  EXPECT_FALSE(driver_.WriteByte(port, 0x55));
  // As an adapter pulled out: the device went away, which a front end tells
  // the user in other words than a refused call.
  EXPECT_TRUE(driver_.PortWentAway(port));
}

TEST_F(PosixSerialDriverTest, WriteByteFailsWhenThePortTakesNothingForLong) {
  // The master never reads, so the queues fill and then the port takes nothing.
  PosixSerialDriver driver(Resolver(), milliseconds(100));
  const PortHandle port = driver.OpenPort("COM1", false);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  constexpr int kFarMoreThanAnyQueue = 1 << 20;
  int written = 0;
  while (written < kFarMoreThanAnyQueue && driver.WriteByte(port, 0x5A)) ++written;
  EXPECT_LT(written, kFarMoreThanAnyQueue);
  EXPECT_GT(written, 0);
  // Stuck, not gone: the device is still there.
  EXPECT_FALSE(driver.PortWentAway(port));
  driver.ClosePort(port);
}

TEST_F(PosixSerialDriverTest, WaitReadableEndsOnAByteOnAWakeAndAtItsBound) {
  const PortHandle port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  std::uint32_t count = 0;

  // Woken: nothing on the line, so only the signal can end the wait early.
  wake_.Notify();
  auto start = steady_clock::now();
  driver_.WaitReadable(port, kLongWait, wake_);
  EXPECT_LT(steady_clock::now() - start, kLongWait);
  ASSERT_TRUE(driver_.BytesWaiting(port, count));
  EXPECT_EQ(count, 0u);
  wake_.Clear();

  // A byte: the wait ends and the byte is there to read.
  pty_.Write({0x42});
  start = steady_clock::now();
  driver_.WaitReadable(port, kLongWait, wake_);
  EXPECT_LT(steady_clock::now() - start, kLongWait);
  EXPECT_EQ(ReceiveFromPort(port, 1), std::vector<std::uint8_t>{0x42});

  // Nothing at all: the wait sleeps its bound out instead of returning at once.
  const milliseconds bound{50};
  start = steady_clock::now();
  driver_.WaitReadable(port, bound, wake_);
  EXPECT_GE(steady_clock::now() - start, bound);
}

// With more than one byte wanted, the wait goes on after the first has come,
// so the rest of a reply piles up; the wake signal (a cancel, a deadline) still
// ends it at once, whatever the rest would need on the line.
TEST_F(PosixSerialDriverTest, WaitingForTheRestOfAReplyEndsOnTheWakeSignal) {
  const PortHandle port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  ASSERT_EQ(driver_.SetLineRate(port, 9600), 1);
  pty_.Write({0x52});

  std::atomic<bool> woken{false};
  std::thread farEnd([&] {
    std::this_thread::sleep_for(milliseconds(50));
    pty_.Write({0x00, 0x00, 0x01});
    woken.store(true);
    wake_.Notify();
  });
  // A million bytes at 9600 would need far longer than kLongWait.
  const auto start = steady_clock::now();
  driver_.WaitReadable(port, kLongWait, wake_, 1'000'000);
  const bool returnedAfterWake = woken.load();
  farEnd.join();
  EXPECT_LT(steady_clock::now() - start, kLongWait) << "the wake signal must end the wait";
  EXPECT_TRUE(returnedAfterWake) << "returned at the first byte instead of waiting for the rest";
  EXPECT_EQ(ReceiveFromPort(port, 4), (std::vector<std::uint8_t>{0x52, 0x00, 0x00, 0x01}));
}

// Bytes taken a moment ago mean a reply is streaming in, and the next wait
// sleeps through their line time without watching the port. A write in between
// starts a new turn: its wait watches the port for the answer.
TEST_F(PosixSerialDriverTest, AWriteEndsAReplysStreamingAndTheNextWaitWatchesThePort) {
  const PortHandle port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  ASSERT_EQ(driver_.SetLineRate(port, 2400), 1);  // a byte time of 4.2 ms
  pty_.Write({0x52});
  ASSERT_EQ(ReceiveFromPort(port, 1), std::vector<std::uint8_t>{0x52});
  const std::uint8_t command = 0x11;
  ASSERT_TRUE(driver_.WriteBytes(port, &command, 1));

  std::thread farEnd([&] {
    std::this_thread::sleep_for(milliseconds(50));
    pty_.Write({0x06});
  });
  driver_.WaitReadable(port, kLongWait, wake_);
  std::uint32_t count = 0;
  const bool counted = driver_.BytesWaiting(port, count);
  farEnd.join();
  ASSERT_TRUE(counted);
  EXPECT_EQ(count, 1u) << "the wait ended before the answer came";
  EXPECT_EQ(pty_.Read(1), std::vector<std::uint8_t>{command});
}

// A line no program of this project would leave: cooked, echoing, 2400 bit/s,
// hardware handshake, XON/XOFF, VMIN 3 and VTIME 7. (Some kernels refuse other
// character sizes and parity on a pseudo-terminal.)
termios UnusualLine(termios t) {
  t.c_iflag = ICRNL | IXON;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ICANON | ECHO | ISIG;
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CRTSCTS)) | CRTSCTS;
  t.c_cc[VMIN] = 3;
  t.c_cc[VTIME] = 7;
  cfsetispeed(&t, B2400);
  cfsetospeed(&t, B2400);
  return t;
}

bool SameLine(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// A folder of its own under the temporary folder, removed with the test.
struct ScratchDir {
  explicit ScratchDir(const std::string& what)
      : path(std::filesystem::temp_directory_path() /
             ("selkin-" + what + "-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

// Sets the line through a descriptor of the slave's own: once the slave has
// been opened and closed, the master no longer takes settings for it.
void SetLine(const PseudoTerminal& pty, const termios& t) {
  const int fd = open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(tcsetattr(fd, TCSANOW, &t), 0) << std::strerror(errno);
  close(fd);
}

std::string SlaveName(const PseudoTerminal& pty) {
  return std::filesystem::path(pty.slavePath()).filename().string();
}

// A stand-in sysfs in `sys` in which `pty` is a UART whose receive FIFO
// trigger stands at 8 bytes; the trigger's file.
std::filesystem::path StandInTriggerAt8(const ScratchDir& sys, const PseudoTerminal& pty) {
  const std::filesystem::path tty = sys.path / "class" / "tty" / SlaveName(pty);
  std::filesystem::create_directories(tty);
  const std::filesystem::path trigger = tty / "rx_trig_bytes";
  std::ofstream(trigger) << "8\n";
  return trigger;
}

std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// A process that has gone: its pid names nobody (until the system reuses it).
pid_t GonePid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

}  // namespace

// A probe, a listing, the stand-in probe or a cable check is a look: however it
// set the line, the port is as it was once it is closed.
TEST_F(PosixSerialDriverTest, ALookGivesEveryLineSettingBackAtClose) {
  struct Case {
    const char* what;
    bool probe;
  };
  for (const Case c :
       {Case{"a probe", true}, Case{"a look that writes (the cable check)", false}}) {
    SCOPED_TRACE(c.what);
    SetLine(pty_, UnusualLine(LineSeenFromMaster(pty_)));
    const termios asSet = LineSeenFromMaster(pty_);

    const PortHandle port = Open(c.probe);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    if (c.probe) {
      ASSERT_TRUE(driver_.TryLineRate(port, 115200));
    } else {
      ASSERT_EQ(driver_.SetLineRate(port, 9600), 1);
      ASSERT_TRUE(driver_.WriteByte(port, 0x55));
      ASSERT_EQ(pty_.Read(1), std::vector<std::uint8_t>{0x55});
    }
    EXPECT_FALSE(SameLine(LineSeenFromMaster(pty_), asSet))
        << "the look changed nothing to give back";
    Close(port);
    EXPECT_TRUE(SameLine(LineSeenFromMaster(pty_), asSet)) << "the port was left changed";
    EXPECT_TRUE(driver_.LastCloseGaveBackAll());
  }
}

// The update's line settings are its result and stay after it.
TEST_F(PosixSerialDriverTest, AnUpdatesLineSettingsStayAfterClose) {
  SetLine(pty_, UnusualLine(LineSeenFromMaster(pty_)));
  const PortHandle port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  driver_.UseForUpdate(port);
  CommTimeouts saved;
  bool savedOk = false;
  ASSERT_TRUE(driver_.SaveAndClearTimeouts(port, saved, savedOk));
  ASSERT_EQ(driver_.SetLineRate(port, 115200), 1);
  driver_.RestoreTimeouts(port, saved);
  Close(port);

  const termios after = LineSeenFromMaster(pty_);
  EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B115200));
  EXPECT_EQ(after.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(after.c_cc[VMIN], 3);  // the timeouts came back all the same
  EXPECT_EQ(after.c_cc[VTIME], 7);
  EXPECT_TRUE(driver_.LastCloseGaveBackAll());
}

// An 8250's receive FIFO trigger (sysfs rx_trig_bytes, here in a stand-in
// sysfs) goes to 1 for an update where this user may write it, and back at
// its close; a look leaves it alone.
TEST_F(PosixSerialDriverTest, TheReceiveTriggerIsLoweredForAnUpdateAloneAndGivenBack) {
  const ScratchDir sys("sysfs");
  const std::filesystem::path trigger = StandInTriggerAt8(sys, pty_);
  SystemPlaces places;
  places.sysRoot = sys.path.string();
  PosixSerialDriver driver(Resolver(), PosixSerialDriver::kDefaultWriteStallLimit, places);

  const PortHandle probe = driver.OpenPort("COM1", true);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE);
  driver.UseForUpdate(probe);  // a probe handle is never an update's
  EXPECT_EQ(FileText(trigger), "8");
  driver.ClosePort(probe);
  const PortHandle look = driver.OpenPort("COM1", false);
  ASSERT_NE(look, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileText(trigger), "8");
  driver.ClosePort(look);

  const PortHandle port = driver.OpenPort("COM1", false);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileText(trigger), "8") << "an open alone is no update's";
  driver.UseForUpdate(port);
  EXPECT_EQ(FileText(trigger), "1");
  driver.ClosePort(port);
  EXPECT_EQ(FileText(trigger), "8");
  EXPECT_TRUE(driver.LastCloseGaveBackAll());
}

// The cable check's look is tuned as an update will be, and gives everything
// back, the trigger and the line settings alike.
TEST_F(PosixSerialDriverTest, ALookTunedAsForAnUpdateGivesTheTriggerBackWithTheRest) {
  const ScratchDir sys("sysfs");
  const std::filesystem::path trigger = StandInTriggerAt8(sys, pty_);
  SystemPlaces places;
  places.sysRoot = sys.path.string();
  PosixSerialDriver driver(Resolver(), PosixSerialDriver::kDefaultWriteStallLimit, places);
  const termios before = LineSeenFromMaster(pty_);

  const PortHandle probe = driver.OpenPort("COM1", true);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(driver.TuneAsForUpdate(probe)) << "a probe handle is never tuned";
  EXPECT_EQ(FileText(trigger), "8");
  driver.ClosePort(probe);

  const PortHandle look = driver.OpenPort("COM1", false);
  ASSERT_NE(look, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(driver.TuneAsForUpdate(look));
  EXPECT_EQ(FileText(trigger), "1");
  ASSERT_EQ(driver.SetLineRate(look, 9600), 1);
  driver.ClosePort(look);
  EXPECT_EQ(FileText(trigger), "8");
  const termios after = LineSeenFromMaster(pty_);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before)) << "a look's rate goes back";
  EXPECT_TRUE(driver.LastCloseGaveBackAll());

  // Already at 1: nothing to change, nothing to give back.
  std::ofstream(trigger) << "1\n";
  const PortHandle again = driver.OpenPort("COM1", false);
  ASSERT_NE(again, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(driver.TuneAsForUpdate(again));
  driver.ClosePort(again);
  EXPECT_EQ(FileText(trigger), "1");
}

// A terminal program that keeps to the UUCP convention holds a port by its
// lock file alone: while that program lives the port is busy, and who holds
// it is known. A lock whose process is gone is none.
TEST_F(PosixSerialDriverTest, ALiveProcesssLockFileMakesThePortBusy) {
  const ScratchDir runLock("run-lock");
  const ScratchDir varLock("var-lock");
  SystemPlaces places;
  places.lockDirs = {runLock.path.string(), varLock.path.string()};
  PosixSerialDriver driver(Resolver(), PosixSerialDriver::kDefaultWriteStallLimit, places);
  const pid_t alive = getppid();  // whoever started the tests lives on meanwhile
  const pid_t gone = GonePid();
  const int aliveInt = static_cast<int>(alive);
  char ascii[16];
  std::snprintf(ascii, sizeof ascii, "%10d\n", aliveInt);

  struct Case {
    const char* what;
    std::filesystem::path dir;
    std::string content;
    bool busy;
  };
  const Case cases[] = {
      {"ASCII, a live process", runLock.path, ascii, true},
      {"ASCII in the second folder", varLock.path, ascii, true},
      {"binary, a live process", runLock.path,
       std::string(reinterpret_cast<const char*>(&aliveInt), sizeof aliveInt), true},
      {"a process that has gone", runLock.path, std::to_string(gone) + "\n", false},
      {"this process's own", runLock.path, std::to_string(getpid()) + "\n", false},
      {"no pid in it", runLock.path, "locked\n", false},
      {"an empty file", runLock.path, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path lock = c.dir / ("LCK.." + SlaveName(pty_));
    std::ofstream(lock, std::ios::binary) << c.content;
    const PortHandle port = driver.OpenPort("COM1", false);
    if (c.busy) {
      EXPECT_EQ(port, INVALID_HANDLE_VALUE);
      EXPECT_EQ(driver.LastOpenFailure(), PortOpenFailure::kBusy);
      const PortHolder holder = driver.LastOpenHolder();
      EXPECT_EQ(holder.pid, alive);
      EXPECT_TRUE(holder.fromLockFile);
      EXPECT_FALSE(holder.program.empty());
      // The window's probe refuses it as well.
      EXPECT_EQ(driver.OpenPort("COM1", true), INVALID_HANDLE_VALUE);
    } else {
      EXPECT_NE(port, INVALID_HANDLE_VALUE);
      driver.ClosePort(port);
    }
    std::filesystem::remove(lock);
  }
}

// Another process holds the port (its flock): the open says busy and who it is.
TEST_F(PosixSerialDriverTest, ABusyPortsHolderIsNamed) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    prctl(PR_SET_NAME, "selkinholder", 0, 0, 0);
    const int fd = open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const bool held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    const char answer = held ? 'y' : 'n';
    [[maybe_unused]] ssize_t n = write(ready[1], &answer, 1);
    for (;;) pause();
  }
  close(ready[1]);
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);

  EXPECT_EQ(answer, 'y');
  EXPECT_EQ(driver_.OpenPort("COM1", false), INVALID_HANDLE_VALUE);
  EXPECT_EQ(driver_.LastOpenFailure(), PortOpenFailure::kBusy);
  const PortHolder found = driver_.LastOpenHolder();
  EXPECT_EQ(found.pid, holder);
  EXPECT_EQ(found.program, "selkinholder");
  EXPECT_FALSE(found.fromLockFile);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
}

}  // namespace selkin
