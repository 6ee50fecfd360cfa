#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "support/NullSerialDriver.h"
#include "updatelog/LogFeedingDriver.h"

namespace selkin::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// A clock that a test moves by hand.
std::chrono::steady_clock::time_point g_now{};
std::chrono::steady_clock::time_point TestClock() {
  return g_now;
}

// A port that takes every byte, every rate but 4800, and reads back 0xAA.
class Port final : public NullSerialDriver {
 public:
  PortHandle OpenPort(const char* name, bool) override {
    return std::string(name) == "COM1" ? 1 : INVALID_HANDLE_VALUE;
  }
  bool SaveAndClearTimeouts(PortHandle, CommTimeouts&, bool& savedOk) override {
    savedOk = true;
    return true;
  }
  int SetLineRate(PortHandle, std::uint32_t rate) override { return rate == 4800 ? 0 : 1; }
  bool WriteByte(PortHandle, std::uint8_t byte) override { return byte != 0xEE; }
  bool WriteBytes(PortHandle, const std::uint8_t*, std::size_t count) override { return count < 3; }
  bool ReadByte(PortHandle, std::uint8_t& byte) override {
    byte = 0xAA;
    return reads_++ == 0;
  }

 private:
  int reads_ = 0;
};

UpdateLogStart Start() {
  UpdateLogStart start;
  start.port.label = "COM1";
  return start;
}

// The lines read as selkin-flash --trace writes them, stamped from the
// decorator's making, and the last rate the port took is the rate used.
TEST(LogFeedingDriverTest, FeedsOneLinePerPortOperation) {
  g_now = std::chrono::steady_clock::time_point(100s);
  UpdateRecorder recorder(Start());
  Port port;
  LogFeedingDriver driver(port, recorder, &TestClock);
  EXPECT_EQ(driver.OpenPort("COM2", true), INVALID_HANDLE_VALUE);
  g_now += 1234567us;
  const PortHandle handle = driver.OpenPort("COM1", false);
  CommTimeouts saved;
  bool savedOk = false;
  driver.SaveAndClearTimeouts(handle, saved, savedOk);
  driver.SetLineRate(handle, 9600);
  driver.SetLineRate(handle, 4800);
  g_now += 1000000s;
  driver.WriteByte(handle, 0x0F);
  driver.WriteByte(handle, 0xEE);
  const std::uint8_t run[] = {0x01, 0xA0, 0xFF};
  driver.WriteBytes(handle, run, 3);
  std::uint8_t byte = 0;
  driver.ReadByte(handle, byte);
  driver.ReadByte(handle, byte);
  driver.RestoreTimeouts(handle, saved);
  driver.ClosePort(handle);

  EXPECT_THAT(
      recorder.Trace().Lines(),
      ElementsAre("[     0.000000] open COM2 (probe): failed", "[     1.234567] open COM1: ok",
                  "[     1.234567] save and clear timeouts: ok", "[     1.234567] rate 9600: ok",
                  "[     1.234567] rate 4800: refused", "[1000001.234567] TX 0F",
                  "[1000001.234567] TX EE failed", "[1000001.234567] TX 01",
                  "[1000001.234567] TX A0", "[1000001.234567] TX FF", "[1000001.234567] TX failed",
                  "[1000001.234567] RX AA", "[1000001.234567] RX failed",
                  "[1000001.234567] restore timeouts", "[1000001.234567] close"));
  const UpdateRecord record = recorder.Finish(ERR_COMM, {});
  EXPECT_EQ(record.rateUsed, 9600u);
  EXPECT_EQ(record.traceLines, 15u);
}

}  // namespace
}  // namespace selkin::test
