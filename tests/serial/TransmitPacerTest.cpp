#include "serial/TransmitPacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace selkin {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

// The line on virtual time: sleeping moves the clock, nothing else does.
struct VirtualTime {
  Clock::time_point now{};
  int sleeps = 0;
};

// Notes when (on the virtual clock) the pacer let each call through.
class RecordingPort final : public SerialDriver {
 public:
  explicit RecordingPort(const VirtualTime& time) : time_(time) {}
  std::vector<Clock::time_point> writes;
  std::vector<Clock::time_point> looks;     // BytesWaiting
  std::vector<Clock::time_point> rateSets;  // SetLineRate

  PortHandle OpenPort(const char*, bool) override { return 3; }
  bool SaveAndClearTimeouts(PortHandle, CommTimeouts&, bool& savedOk) override {
    savedOk = true;
    return true;
  }
  int SetLineRate(PortHandle, std::uint32_t) override {
    rateSets.push_back(time_.now);
    return 1;
  }
  bool WriteByte(PortHandle, std::uint8_t) override {
    writes.push_back(time_.now);
    return true;
  }
  bool BytesWaiting(PortHandle, std::uint32_t& count) override {
    looks.push_back(time_.now);
    count = 0;
    return true;
  }
  bool ReadByte(PortHandle, std::uint8_t&) override { return false; }
  void RestoreTimeouts(PortHandle, const CommTimeouts&) override {}
  void ClosePort(PortHandle) override {}
  bool QueryLineSettings(PortHandle) override { return true; }
  bool TryLineRate(PortHandle, std::uint32_t) override { return true; }
  void WaitReadable(PortHandle, std::chrono::milliseconds, const WakeSignal&,
                    std::uint32_t) override {}

 private:
  const VirtualTime& time_;
};

class TransmitPacerTest : public ::testing::Test {
 protected:
  VirtualTime time_;
  RecordingPort port_{time_};
  TransmitPacer pacer_{port_, [this] { return time_.now; },
                       [this](Clock::time_point until) {
                         ++time_.sleeps;
                         if (until > time_.now) time_.now = until;
                       }};
  PortHandle handle_ = pacer_.OpenPort("COM1", false);

  Clock::time_point Start() const { return Clock::time_point{}; }
};

const nanoseconds kByteAt9600(10'000'000'000ull / 9600);
const nanoseconds kByteAt115200(10'000'000'000ull / 115200);

TEST_F(TransmitPacerTest, LooksForAnAnswerOnlyOnceTheBurstHasLeft) {
  ASSERT_EQ(pacer_.SetLineRate(handle_, 9600), 1);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(pacer_.WriteByte(handle_, 0x00));
  EXPECT_EQ(time_.sleeps, 0);  // a burst fits the transmit FIFO
  std::uint32_t waiting = 1;
  ASSERT_TRUE(pacer_.BytesWaiting(handle_, waiting));
  ASSERT_EQ(port_.looks.size(), 1u);
  EXPECT_EQ(port_.looks[0], Start() + 10 * kByteAt9600);
}

TEST_F(TransmitPacerTest, ALongFrameReturnsWithAtMostAFifoStillToGo) {
  ASSERT_EQ(pacer_.SetLineRate(handle_, 115200), 1);
  for (int i = 0; i < 134; ++i) ASSERT_TRUE(pacer_.WriteByte(handle_, 0x50));
  const Clock::time_point allSent = Start() + 134 * kByteAt115200;
  EXPECT_GE(time_.now, allSent - 16 * kByteAt115200);
  EXPECT_LT(time_.now, allSent);
  // One sleep per eight bytes once the FIFO is full, not one per byte.
  EXPECT_LE(time_.sleeps, (134 - 16) / 8 + 1);
  EXPECT_GE(time_.sleeps, (134 - 16) / 8);
}

TEST_F(TransmitPacerTest, ARateChangeWaitsForTheBytesAtTheOldRate) {
  ASSERT_EQ(pacer_.SetLineRate(handle_, 9600), 1);
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(pacer_.WriteByte(handle_, 0x3F));
  ASSERT_EQ(pacer_.SetLineRate(handle_, 115200), 1);
  ASSERT_EQ(port_.rateSets.size(), 2u);
  EXPECT_EQ(port_.rateSets[1], Start() + 9 * kByteAt9600);
  // The next byte goes at the new rate.
  ASSERT_TRUE(pacer_.WriteByte(handle_, 0x06));
  std::uint32_t waiting = 0;
  ASSERT_TRUE(pacer_.BytesWaiting(handle_, waiting));
  EXPECT_EQ(port_.looks.back(), Start() + 9 * kByteAt9600 + kByteAt115200);
}

TEST_F(TransmitPacerTest, BeforeARateIsSetNothingWaits) {
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(pacer_.WriteByte(handle_, 0x00));
  std::uint32_t waiting = 0;
  ASSERT_TRUE(pacer_.BytesWaiting(handle_, waiting));
  EXPECT_EQ(time_.sleeps, 0);
  EXPECT_EQ(port_.writes.size(), 100u);
}

// Where sleeps are whole milliseconds, cut down (Windows), the pacer lets the
// writes run ahead far enough that the line never idles while it sleeps, and
// looks for an answer no earlier than a millisecond before the frame has left.
TEST(CoarseSleepPacerTest, KeepsTheLineBusyAndLooksWithinAGranularity) {
  VirtualTime time;
  RecordingPort port(time);
  const nanoseconds granularity = std::chrono::milliseconds(1);
  TransmitPacer pacer(
      port, [&] { return time.now; },
      [&](Clock::time_point until) {
        ++time.sleeps;
        const auto whole = std::chrono::floor<std::chrono::milliseconds>(until - time.now);
        if (whole.count() > 0) time.now += whole;
      },
      granularity);
  const PortHandle handle = pacer.OpenPort("COM1", false);
  ASSERT_EQ(pacer.SetLineRate(handle, 115200), 1);
  const int count = 300;
  for (int i = 0; i < count; ++i) ASSERT_TRUE(pacer.WriteByte(handle, 0x50));
  ASSERT_EQ(port.writes.size(), static_cast<std::size_t>(count));
  for (int i = 1; i < count; ++i) {
    // Byte i is handed over before byte i-1 has left: the line never idles ...
    EXPECT_LE(port.writes[i], Clock::time_point{} + i * kByteAt115200) << i;
    // ... and no more than two granularities (and a byte) ahead of it.
    EXPECT_GE(port.writes[i] + 2 * granularity + kByteAt115200,
              Clock::time_point{} + i * kByteAt115200)
        << i;
  }
  EXPECT_GT(time.sleeps, 0);
  std::uint32_t waiting = 0;
  ASSERT_TRUE(pacer.BytesWaiting(handle, waiting));
  const Clock::time_point allSent = Clock::time_point{} + count * kByteAt115200;
  EXPECT_LE(port.looks.back(), allSent);
  EXPECT_GE(port.looks.back() + granularity, allSent);
}

}  // namespace
}  // namespace selkin
