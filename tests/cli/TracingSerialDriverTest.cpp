#include "cli/port/TracingSerialDriver.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <vector>

#include "cli/options/CliOptions.h"
#include "cli/port/PortNaming.h"
#include "serial/PortResolver.h"
#include "support/NullSerialDriver.h"
#include "updatelog/LogFeedingDriver.h"
#include "updatelog/UpdateRecorder.h"

namespace selkin {
namespace {

// A port that echoes nothing on its own: the test queues what it will receive
// and reads back what was written.
class QueuePort final : public test::NullSerialDriver {
 public:
  std::deque<std::uint8_t> incoming;
  std::vector<std::uint8_t> written;
  std::uint32_t rate = 0;
  bool closed = false;

  PortHandle OpenPort(const char* portName, bool) override {
    return std::string(portName) == "COM2" ? 7 : INVALID_HANDLE_VALUE;
  }
  int SetLineRate(PortHandle, std::uint32_t r) override {
    rate = r;
    return 1;
  }
  bool WriteByte(PortHandle, std::uint8_t byte) override {
    written.push_back(byte);
    return true;
  }
  bool BytesWaiting(PortHandle, std::uint32_t& count) override {
    count = static_cast<std::uint32_t>(incoming.size());
    return true;
  }
  bool ReadByte(PortHandle, std::uint8_t& byte) override {
    if (incoming.empty()) return false;
    byte = incoming.front();
    incoming.pop_front();
    return true;
  }
  void ClosePort(PortHandle) override { closed = true; }
};

TEST(TracingSerialDriverTest, PassesEveryCallOnAndLogsBytesWithTheirTime) {
  QueuePort port;
  port.incoming = {0x06};
  std::ostringstream log;
  // Each reading of the clock is 1.5 ms after the last; the first is the start.
  auto now = std::chrono::steady_clock::time_point();
  // The tracer takes its start reading here, at 1.5 ms, so the first entry shows 0.001500 and not
  // zero.
  TracingSerialDriver tracer(port, log, [&now] {
    now += std::chrono::microseconds(1500);
    return now;
  });

  EXPECT_EQ(tracer.OpenPort("COM1", false), INVALID_HANDLE_VALUE);
  const PortHandle h = tracer.OpenPort("COM2", false);
  ASSERT_EQ(h, 7);
  EXPECT_EQ(tracer.SetLineRate(h, 9600), 1);
  EXPECT_TRUE(tracer.WriteByte(h, 0x55));
  std::uint32_t waiting = 0;
  // Polling neither logs nor reads the clock: TX is at 6.0 ms and the following RX at 7.5 ms.
  EXPECT_TRUE(tracer.BytesWaiting(h, waiting));
  EXPECT_EQ(waiting, 1u);
  std::uint8_t byte = 0;
  EXPECT_TRUE(tracer.ReadByte(h, byte));
  EXPECT_EQ(byte, 0x06);
  EXPECT_FALSE(tracer.ReadByte(h, byte));
  tracer.ClosePort(h);

  // Braces make this one element of value 0x55; parentheses would make 85 zero bytes.
  EXPECT_EQ(port.written, std::vector<std::uint8_t>{0x55});
  EXPECT_EQ(port.rate, 9600u);
  EXPECT_TRUE(port.closed);
  EXPECT_EQ(log.str(),
            "[     0.001500] open COM1: failed\n"
            "[     0.003000] open COM2: ok\n"
            "[     0.004500] rate 9600: ok\n"
            "[     0.006000] TX 55\n"
            "[     0.007500] RX 06\n"
            "[     0.009000] RX failed\n"
            "[     0.010500] close\n");
}

// The engine opens a device the user named by its path as "COM1": the trace
// names the device each open leads to, as the run's messages name the port.
TEST(TracingSerialDriverTest, AnOpenNamesTheDeviceItLeadsTo) {
  const bool windows = NativePortSyntax() == PortSyntax::kWindows;
  struct Case {
    PortChoice port;  // the run's port, as the options give it
    const char* opened;
    std::string shown;
  };
  const std::string com2 = DefaultPortDevice("COM2");
  // A device path given (on Windows a COM name past COM16), which the engine
  // opens as COM1.
  const PortChoice byPath = windows ? PortChoice{"COM1", "\\\\.\\COM20", "COM20"}
                                    : PortChoice{"COM1", "/dev/ttyS1", "/dev/ttyS1"};
  const Case cases[] = {
      // Its path (Windows: the name given), not the COM name that stands for it.
      {byPath, "COM1", windows ? "COM20" : "/dev/ttyS1"},
      // A COM name given: the name with its own device (Windows: the name).
      {{"COM2", "", "COM2"}, "COM2", windows ? "COM2" : "COM2 (" + com2 + ")"},
      // Another COM name than the run's (the listing's probes): the same.
      {byPath, "COM2", windows ? "COM2" : "COM2 (" + com2 + ")"},
  };
  for (const Case& c : cases) {
    QueuePort port;
    std::ostringstream log;
    const PortResolver resolver = [&c](const char* name) {
      return std::string(name) == c.port.portName && !c.port.devicePath.empty()
                 ? c.port.devicePath
                 : DefaultPortDevice(name);
    };
    TracingSerialDriver tracer(port, log, &std::chrono::steady_clock::now,
                               TraceNamer(c.port, resolver));
    tracer.OpenPort(c.opened, true);
    const std::string line = log.str();
    EXPECT_NE(line.find("] open " + c.shown + " (probe): "), std::string::npos)
        << c.port.givenPort << " " << c.opened << ": " << line;
  }
}

// The trace --trace writes and the one an update's log keeps are the same
// lines, the port named alike, from the same port operations.
TEST(TracingSerialDriverTest, WritesTheLinesTheUpdatesLogKeeps) {
  static std::chrono::steady_clock::time_point now{};
  now = std::chrono::steady_clock::time_point(std::chrono::seconds(5));
  const auto clock = [] { return now; };
  const TracingSerialDriver::PortNamer namer = [](const char* name) {
    return std::string(name) + " (/dev/ttyUSB0)";
  };
  QueuePort port;
  port.incoming = {0x06};
  std::ostringstream traced;
  TracingSerialDriver tracer(port, traced, clock, namer);
  UpdateRecorder recorder(UpdateLogStart{});
  LogFeedingDriver feeder(tracer, recorder, +clock, namer);

  feeder.OpenPort("COM1", true);
  const PortHandle h = feeder.OpenPort("COM2", false);
  now += std::chrono::microseconds(1234567);
  CommTimeouts saved;
  bool savedOk = false;
  feeder.SaveAndClearTimeouts(h, saved, savedOk);
  feeder.SetLineRate(h, 115200);
  feeder.WriteByte(h, 0x55);
  const std::uint8_t run[] = {0x00, 0xFF};
  feeder.WriteBytes(h, run, 2);
  std::uint8_t byte = 0;
  feeder.ReadByte(h, byte);
  feeder.ReadByte(h, byte);
  feeder.RestoreTimeouts(h, saved);
  feeder.ClosePort(h);

  std::string kept;
  for (const std::string& line : recorder.Trace().Lines()) kept += line + '\n';
  EXPECT_EQ(kept, traced.str());
  EXPECT_NE(kept.find("[     0.000000] open COM1 (/dev/ttyUSB0) (probe): failed\n"),
            std::string::npos)
      << kept;
  EXPECT_NE(kept.find("[     1.234567] TX FF\n"), std::string::npos) << kept;
}

}  // namespace
}  // namespace selkin
