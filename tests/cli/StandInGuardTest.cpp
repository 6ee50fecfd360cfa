// A build with stand-in images writes to a real serial port only when asked
// to; the simulated radio and pseudo-terminals never need asking.
#include "cli/StandInGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../serial/PseudoTerminal.h"
#include "engine/FirmwareImages.h"

namespace selkin {
namespace {

CliOptions Parsed(const std::vector<std::string>& args) {
  const ParseResult parsed = ParseArguments(args);
  EXPECT_TRUE(parsed.ok) << parsed.error;
  return parsed.options;
}

TEST(StandInGuardTest, RealPortsNeedTheOptionPseudoTerminalsDoNot) {
  if (EmbeddedImageDataKind() != ImageDataKind::StandIn) GTEST_SKIP() << "built with real images";
  test::PseudoTerminal pty;

  struct Case {
    std::vector<std::string> args;
    std::string device;  // what the port name resolves to
    bool refused;
  };
  const Case cases[] = {
      {{"--port", "COM5", "--yes"}, "/dev/ttyUSB0", true},
      {{"--port", "/dev/null"}, "/dev/null", true},
      {{"--port", "/dev/selkin-no-such-port"}, "/dev/selkin-no-such-port", true},
      {{"--port", "COM5", "--allow-standin-data"}, "/dev/ttyUSB0", false},
      {{"--allow-standin-data", "--port", "/dev/null"}, "/dev/null", false},
      {{"--port", pty.slavePath()}, pty.slavePath(), false},
      {{"--simulate"}, "/dev/ttyS0", false},
  };
  for (const Case& c : cases) {
    const std::string refusal = StandInRefusal(Parsed(c.args), c.device);
    const std::string where = ::testing::PrintToString(c.args);
    if (!c.refused) {
      EXPECT_EQ(refusal, "") << where;
      continue;
    }
    // One line that says what the build carries, names the port and the way out.
    EXPECT_EQ(refusal.find('\n'), std::string::npos) << where;
    EXPECT_NE(refusal.find("stand-in images"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(c.args[1]), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(c.device), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("--allow-standin-data"), std::string::npos) << refusal;
  }
}

}  // namespace
}  // namespace selkin
