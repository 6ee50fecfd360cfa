#include "cli/port/TracingSerialDriver.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <vector>

#include "support/NullSerialDriver.h"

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
  EXPECT_TRUE(tracer.BytesWaiting(h, waiting));
  EXPECT_EQ(waiting, 1u);
  std::uint8_t byte = 0;
  EXPECT_TRUE(tracer.ReadByte(h, byte));
  EXPECT_EQ(byte, 0x06);
  EXPECT_FALSE(tracer.ReadByte(h, byte));
  tracer.ClosePort(h);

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

}  // namespace
}  // namespace selkin
