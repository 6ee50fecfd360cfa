// Which devices count as a real serial port, that is, may lead to a radio.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "PseudoTerminal.h"
#include "serial/RealSerialPort.h"

namespace selkin {
namespace {

TEST(RealSerialPortTest, OnlyAPseudoTerminalIsNotReal) {
  test::PseudoTerminal pty;
  EXPECT_FALSE(IsRealSerialPort(pty.slavePath())) << pty.slavePath();

  // A link to a pseudo-terminal, as socat makes them, leads to the same device.
  char linkDir[] = "/tmp/selkin-real-port-XXXXXX";
  ASSERT_NE(mkdtemp(linkDir), nullptr);
  const std::string link = std::string(linkDir) + "/ttyV0";
  ASSERT_EQ(symlink(pty.slavePath().c_str(), link.c_str()), 0);
  EXPECT_FALSE(IsRealSerialPort(link));

  // Any other device, and anything that cannot be looked at, may be a radio.
  const std::string regularFile = std::string(linkDir) + "/plain";
  if (FILE* f = std::fopen(regularFile.c_str(), "w")) std::fclose(f);
  for (const std::string& path : {std::string("/dev/null"), std::string("/dev/ptmx"), regularFile,
                                  std::string(linkDir) + "/no-such-port", std::string()}) {
    EXPECT_TRUE(IsRealSerialPort(path)) << "'" << path << "'";
  }
  unlink(regularFile.c_str());
  unlink(link.c_str());
  rmdir(linkDir);
}

}  // namespace
}  // namespace selkin
