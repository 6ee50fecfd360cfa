// A build with stand-in images writes to a real serial port only when asked
// to; the simulated radio and pseudo-terminals never need asking. The port is
// judged as opened, and a port that does not open is not called real.
#include "cli/run/StandInGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FirmwareImages.h"
#include "serial/ForwardingSerialDriver.h"
#include "serial/PosixSerialDriver.h"
#include "support/PseudoTerminal.h"

namespace selkin {
namespace {

CliOptions Parsed(const std::vector<std::string>& args) {
  const ParseResult parsed = ParseArguments(args);
  EXPECT_TRUE(parsed.ok) << parsed.error;
  return parsed.options;
}

// Counts the opens; with `serialDevices`, every port it opens counts as a
// serial device, as a USB adapter would (there is none on a test machine).
class LookedAtPorts final : public ForwardingSerialDriver {
 public:
  LookedAtPorts(SerialDriver& inner, bool serialDevices)
      : ForwardingSerialDriver(inner), serialDevices_(serialDevices) {}
  PortHandle OpenPort(const char* portName, bool probe) override {
    ++opens;
    return Inner().OpenPort(portName, probe);
  }
  bool IsRealSerialPort(PortHandle port) override {
    return serialDevices_ || Inner().IsRealSerialPort(port);
  }
  int opens = 0;

 private:
  bool serialDevices_;
};

TEST(StandInGuardTest, RealPortsNeedTheOptionOthersDoNotAndMissingOnesFailToOpen) {
  if (EmbeddedImageDataKind() != ImageDataKind::StandIn) GTEST_SKIP() << "built with real images";
  test::PseudoTerminal pty;

  struct Case {
    std::vector<std::string> args;
    bool serialDevices;  // the port, once open, is a serial device
    StandInVerdict verdict;
    int opens;
    PortOpenFailure why;  // after kPortNotOpened
  };
  using V = StandInVerdict;
  using F = PortOpenFailure;
  const Case cases[] = {
      {{"--port", "COM5", "--yes"}, true, V::kRefused, 1, F::kNone},
      {{"--port", pty.slavePath()}, false, V::kGoOn, 1, F::kNone},
      {{"--port", "COM5"}, false, V::kGoOn, 1, F::kNone},
      {{"--port", "/dev/null"}, false, V::kPortNotOpened, 1, F::kNotSerial},
      {{"--port", "/dev/null"}, true, V::kPortNotOpened, 1, F::kNotSerial},
      {{"--port", "/dev/selkin-no-such-port"}, true, V::kPortNotOpened, 1, F::kMissing},
      {{"--port", "/dev/ptmx"}, false, V::kPortNotOpened, 1, F::kNotSerial},
      // Nothing to look at: the option was given, or the radio is simulated.
      {{"--port", "COM5", "--allow-standin-data"}, true, V::kGoOn, 0, F::kNone},
      {{"--allow-standin-data", "--port", "/dev/null"}, true, V::kGoOn, 0, F::kNone},
      {{"--simulate"}, true, V::kGoOn, 0, F::kNone},
  };
  for (const Case& c : cases) {
    const CliOptions options = Parsed(c.args);
    // As selkin-flash maps ports: the path given, or else (for the COM name) the
    // pseudo-terminal, standing in for the adapter behind it.
    PosixSerialDriver native([&](const char*) {
      return options.devicePath.empty() ? pty.slavePath() : options.devicePath;
    });
    LookedAtPorts driver(native, c.serialDevices);
    const std::string where = ::testing::PrintToString(c.args);
    EXPECT_EQ(JudgeStandInPort(options, driver), c.verdict) << where;
    EXPECT_EQ(driver.opens, c.opens) << where;
    if (c.verdict == V::kPortNotOpened) {
      EXPECT_EQ(native.LastOpenFailure(), c.why) << where;
    }
    if (c.verdict != V::kGoOn || c.opens == 0) continue;
    // The look gave the port back: it opens again at once.
    const PortHandle again = native.OpenPort(options.portName.c_str(), false);
    EXPECT_NE(again, INVALID_HANDLE_VALUE) << where;
    if (again != INVALID_HANDLE_VALUE) native.ClosePort(again);
  }
}

TEST(StandInGuardTest, TheRefusalIsOneLineThatNamesThePortAndTheWayOut) {
  if (EmbeddedImageDataKind() != ImageDataKind::StandIn) GTEST_SKIP() << "built with real images";
  const std::string refusal = StandInRefusal("COM5 (/dev/ttyUSB0)");
  EXPECT_EQ(refusal,
            "this build carries stand-in images, not the radio's firmware, and COM5 "
            "(/dev/ttyUSB0) is a real serial port; give --allow-standin-data to write them to "
            "it anyway");
}

}  // namespace
}  // namespace selkin
