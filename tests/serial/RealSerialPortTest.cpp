// Which open ports count as a real serial port, that is, may lead to a radio:
// judged on the descriptor that was opened, never on the path.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "serial/ForwardingSerialDriver.h"
#include "serial/PosixSerialDriver.h"
#include "serial/RealSerialPort.h"
#include "serial/TerminalKind.h"
#include "support/PseudoTerminal.h"

namespace selkin {
namespace {

TEST(RealSerialPortTest, TerminalKindComesFromTheOpenDevice) {
  test::PseudoTerminal pty;
  const int slave = open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  const int null = open("/dev/null", O_RDWR);
  ASSERT_GE(null, 0);
  EXPECT_EQ(TerminalKindOf(pty.master()), TerminalKind::kPseudoTerminalMaster);
  EXPECT_EQ(TerminalKindOf(slave), TerminalKind::kPseudoTerminalSlave);
  EXPECT_EQ(TerminalKindOf(null), TerminalKind::kOther);
  EXPECT_EQ(TerminalKindOf(-1), TerminalKind::kOther);

  // /dev/tty is a device of its own; opened, it stands for the controlling
  // terminal, here the pseudo-terminal's slave. Only a new session can take a
  // controlling terminal, so a child looks, with async-signal-safe calls only.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(2);
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0) _exit(3);
    _exit(TerminalKindOf(tty) == TerminalKind::kPseudoTerminalSlave ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: /dev/tty not judged by the terminal behind it";
  close(null);
  close(slave);
}

TEST(RealSerialPortTest, APseudoTerminalIsNotRealHoweverItIsReached) {
  test::PseudoTerminal pty;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("selkin-real-port-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path link = dir / "ttyV0";
  std::filesystem::create_symlink(pty.slavePath(), link);
  // Where a path leads only once it is opened: the open file the master is.
  const std::string masterByFd = "/proc/self/fd/" + std::to_string(pty.master());

  const std::map<std::string, std::string> devices = {
      {"COM1", pty.slavePath()},
      {"COM2", link.string()},
      {"COM3", "/dev/null"},
      {"COM4", "/dev/ptmx"},
      {"COM5", (dir / "no-such-port").string()},
      {"COM6", dir.string()},
      {"COM7", masterByFd},
  };
  PosixSerialDriver driver([&devices](const char* name) {
    const auto it = devices.find(name);
    return it == devices.end() ? std::string() : it->second;
  });
  const std::map<std::string, OpenedPort> expected = {
      {"COM1", OpenedPort::kNotReal},   {"COM2", OpenedPort::kNotReal},
      {"COM3", OpenedPort::kNotOpened}, {"COM4", OpenedPort::kNotOpened},
      {"COM5", OpenedPort::kNotOpened}, {"COM6", OpenedPort::kNotOpened},
      {"COM7", OpenedPort::kNotOpened}, {"COM9", OpenedPort::kNotOpened},
  };
  for (const auto& [name, kind] : expected) {
    EXPECT_EQ(LookAtPort(driver, name.c_str()), kind) << name;
  }
  // The look gave the port back: the update may open it at once.
  const PortHandle port = driver.OpenPort("COM1", false);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(driver.IsRealSerialPort(port));
  driver.ClosePort(port);
  // A handle that is none is judged real: nothing is known about it.
  EXPECT_TRUE(driver.IsRealSerialPort(INVALID_HANDLE_VALUE));
  std::filesystem::remove_all(dir);
}

// A driver whose ports are all serial devices, over the pseudo-terminal; it
// records which handles were opened, judged and closed.
class SerialDevicesOnly final : public ForwardingSerialDriver {
 public:
  using ForwardingSerialDriver::ForwardingSerialDriver;
  PortHandle OpenPort(const char* portName, bool probe) override {
    opened = Inner().OpenPort(portName, probe);
    openedAsProbe = probe;
    return opened;
  }
  bool IsRealSerialPort(PortHandle port) override {
    judged = port;
    return true;
  }
  void ClosePort(PortHandle port) override {
    closed = port;
    Inner().ClosePort(port);
  }
  PortHandle opened = INVALID_HANDLE_VALUE;
  PortHandle judged = INVALID_HANDLE_VALUE;
  PortHandle closed = INVALID_HANDLE_VALUE;
  bool openedAsProbe = false;
};

TEST(RealSerialPortTest, TheLookJudgesTheHandleItOpenedAndClosesIt) {
  test::PseudoTerminal pty;
  PosixSerialDriver inner([&pty](const char*) { return pty.slavePath(); });
  SerialDevicesOnly driver(inner);
  EXPECT_EQ(LookAtPort(driver, "COM1"), OpenedPort::kRealSerialPort);
  ASSERT_NE(driver.opened, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(driver.openedAsProbe);
  EXPECT_EQ(driver.judged, driver.opened);
  EXPECT_EQ(driver.closed, driver.opened);
}

}  // namespace
}  // namespace selkin
