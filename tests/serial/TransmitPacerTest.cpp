#include "serial/TransmitPacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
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

  // Each run handed over, and the time (virtual clock) it was handed over at.
  std::vector<std::vector<std::uint8_t>> runs;
  std::vector<Clock::time_point> runTimes;
  // Every call in order: "write N" for a run of N bytes, else the call's name.
  std::vector<std::string> calls;
  bool failRuns = false;
  std::uint32_t waiting = 0;             // what BytesWaiting reports
  std::function<void()> onWait = [] {};  // what happens while WaitReadable waits

  PortHandle OpenPort(const char*, bool) override { return nextHandle_++; }
  bool SaveAndClearTimeouts(PortHandle, CommTimeouts&, bool& savedOk) override {
    savedOk = true;
    return true;
  }
  int SetLineRate(PortHandle, std::uint32_t) override {
    calls.push_back("SetLineRate");
    rateSets.push_back(time_.now);
    return 1;
  }
  bool WriteByte(PortHandle, std::uint8_t) override {
    writes.push_back(time_.now);
    return true;
  }
  bool WriteBytes(PortHandle, const std::uint8_t* bytes, std::size_t count) override {
    calls.push_back("write " + std::to_string(count));
    if (failRuns) return false;
    runs.emplace_back(bytes, bytes + count);
    runTimes.push_back(time_.now);
    writes.insert(writes.end(), count, time_.now);
    return true;
  }
  bool BytesWaiting(PortHandle, std::uint32_t& count) override {
    calls.push_back("BytesWaiting");
    looks.push_back(time_.now);
    count = waiting;
    return true;
  }
  bool ReadByte(PortHandle, std::uint8_t&) override {
    calls.push_back("ReadByte");
    return false;
  }
  void RestoreTimeouts(PortHandle, const CommTimeouts&) override {
    calls.push_back("RestoreTimeouts");
  }
  void ClosePort(PortHandle) override { calls.push_back("ClosePort"); }
  bool QueryLineSettings(PortHandle) override { return true; }
  bool TryLineRate(PortHandle, std::uint32_t) override { return true; }
  void WaitReadable(PortHandle, std::chrono::milliseconds, const WakeSignal&,
                    std::uint32_t) override {
    calls.push_back("WaitReadable");
    onWait();
  }

  // When each byte of the runs has left, on a line that sends a run's bytes
  // back to back from the moment it is handed over, at `byteTime` each.
  std::vector<Clock::time_point> LeftAt(nanoseconds byteTime) const {
    std::vector<Clock::time_point> left;
    Clock::time_point free{};
    for (std::size_t i = 0; i < runs.size(); ++i) {
      for (std::size_t b = 0; b < runs[i].size(); ++b) {
        free = std::max(free, runTimes[i]) + byteTime;
        left.push_back(free);
      }
    }
    return left;
  }

 private:
  const VirtualTime& time_;
  PortHandle nextHandle_ = 3;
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

// A radio with no line of its own answers while its command is still on the
// line. Its answer is then looked for once the line is free, in one sleep,
// rather than waited for on the port and then the line; a radio that answers
// after the line is free is waited for on the port, as any real one is.
TEST_F(TransmitPacerTest, ARadioThatAnswersEarlyIsLookedAtOnceTheLineIsFree) {
  const WakeSignal wake;
  ASSERT_EQ(pacer_.SetLineRate(handle_, 115200), 1);
  Clock::time_point lineFree{};
  const auto turn = [&] {
    port_.calls.clear();
    port_.looks.clear();
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(pacer_.WriteByte(handle_, 0x52));
    lineFree = time_.now + 12 * kByteAt115200;
    pacer_.WaitReadable(handle_, std::chrono::milliseconds(5), wake, 134);
    std::uint32_t waiting = 0;
    EXPECT_TRUE(pacer_.BytesWaiting(handle_, waiting));  // the engine's look
    EXPECT_GE(port_.looks.back(), lineFree);
    return port_.calls;
  };
  using Calls = std::vector<std::string>;
  const Calls waitedOnThePort{"write 12", "WaitReadable", "BytesWaiting"};

  // A paced radio: its answer comes a byte time after the command has left.
  port_.onWait = [&] { time_.now += 13 * kByteAt115200; };
  EXPECT_EQ(turn(), waitedOnThePort);

  // An answer there at once: noted (the look before the line is free) ...
  port_.onWait = [] {};
  port_.waiting = 134;
  EXPECT_EQ(turn(), (Calls{"write 12", "WaitReadable", "BytesWaiting", "BytesWaiting"}));
  // ... and the next turns only sleep until the line is free.
  const int sleeps = time_.sleeps;
  EXPECT_EQ(turn(), (Calls{"write 12", "BytesWaiting", "BytesWaiting"}));
  EXPECT_EQ(time_.sleeps, sleeps + 1);
  EXPECT_EQ(port_.looks, (std::vector<Clock::time_point>{lineFree, lineFree}));

  // Nothing there once the line is free: waited for on the port, and so again.
  port_.waiting = 0;
  port_.onWait = [&] { time_.now += kByteAt115200; };
  EXPECT_EQ(turn(), (Calls{"write 12", "BytesWaiting", "WaitReadable", "BytesWaiting"}));
  port_.onWait = [&] { time_.now += 13 * kByteAt115200; };
  EXPECT_EQ(turn(), waitedOnThePort);
}

nanoseconds ByteAt(std::uint32_t rate) {
  return nanoseconds(10'000'000'000ull / rate);
}

// A write returns with at most a FIFO's worth still to go; a long frame costs
// one sleep per refill down to 8 bytes. The FIFO is larger at 115200 than at
// the low rates.
TEST_F(TransmitPacerTest, ALongFrameReturnsWithAtMostAFifoStillToGo) {
  for (const std::uint32_t rate : {9600u, 57600u, 115200u}) {
    SCOPED_TRACE(rate);
    const std::size_t fifo = TransmitPacer::FifoBytes(rate);
    const Clock::time_point start = time_.now;
    time_.sleeps = 0;
    ASSERT_EQ(pacer_.SetLineRate(handle_, rate), 1);
    for (int i = 0; i < 134; ++i) ASSERT_TRUE(pacer_.WriteByte(handle_, 0x50));
    const Clock::time_point allSent = start + 134 * ByteAt(rate);
    EXPECT_GE(time_.now, allSent - static_cast<int>(fifo) * ByteAt(rate));
    EXPECT_LT(time_.now, allSent);
    // Once the FIFO is full, one sleep per refill and a byte (the byte that
    // found it full), not one per byte.
    const int perSleep = static_cast<int>(fifo - TransmitPacer::kLowWaterBytes + 1);
    EXPECT_LE(time_.sleeps, (134 - static_cast<int>(fifo)) / perSleep + 1);
    EXPECT_GE(time_.sleeps, (134 - static_cast<int>(fifo)) / perSleep);
    // The next rate starts on a quiet line.
    std::uint32_t waiting = 0;
    ASSERT_TRUE(pacer_.BytesWaiting(handle_, waiting));
  }
}

// What a write may leave still to go is where a read's deadline can start
// before the frame's end: at the low rates a 16550's 16 bytes, at the fast
// rates more bytes but never more time than kFifoLineTime, far less than 16
// bytes take at 9600.
TEST(TransmitPacerFifoTest, SixteenBytesAtLowRatesAndAFixedTimeAtFastOnes) {
  const struct {
    std::uint32_t rate;
    std::size_t bytes;
  } rows[] = {{2400, 16}, {9600, 16}, {19200, 16}, {38400, 21}, {57600, 32}, {115200, 64}};
  for (const auto& row : rows) {
    EXPECT_EQ(TransmitPacer::FifoBytes(row.rate), row.bytes) << row.rate;
    if (row.bytes > TransmitPacer::kFifoBytes) {
      EXPECT_LE(static_cast<int>(row.bytes) * ByteAt(row.rate), TransmitPacer::kFifoLineTime);
    }
  }
  EXPECT_LT(TransmitPacer::kFifoLineTime, 16 * ByteAt(9600) / 2);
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

// The engine writes a byte per call; the port gets them in runs, one per
// pacing sleep, yet every byte leaves when it would have left had each been
// written alone: the line never idles inside a frame.
TEST(TransmitPacerRunsTest, ALongFrameGoesInFifoSizedRunsAtTheSameTimes) {
  for (const std::uint32_t rate : {9600u, 115200u}) {
    SCOPED_TRACE(rate);
    VirtualTime time;
    RecordingPort port(time);
    TransmitPacer pacer(
        port, [&time] { return time.now; },
        [&time](Clock::time_point until) {
          ++time.sleeps;
          time.now = std::max(time.now, until);
        });
    const PortHandle handle = pacer.OpenPort("COM1", false);
    ASSERT_EQ(pacer.SetLineRate(handle, rate), 1);
    std::vector<std::uint8_t> frame(134);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7);
    for (std::uint8_t b : frame) ASSERT_TRUE(pacer.WriteByte(handle, b));
    std::uint32_t waiting = 0;
    ASSERT_TRUE(pacer.BytesWaiting(handle, waiting));

    std::vector<std::uint8_t> onTheLine;
    std::size_t longest = 0;
    for (const auto& run : port.runs) {
      longest = std::max(longest, run.size());
      onTheLine.insert(onTheLine.end(), run.begin(), run.end());
    }
    EXPECT_EQ(onTheLine, frame);
    EXPECT_LE(longest, TransmitPacer::FifoBytes(rate) + 1);
    EXPECT_GE(longest, TransmitPacer::FifoBytes(rate) / 2);
    EXPECT_LE(port.runs.size(), static_cast<std::size_t>(time.sleeps) + 1);

    const std::vector<Clock::time_point> left = port.LeftAt(ByteAt(rate));
    ASSERT_EQ(left.size(), frame.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
      ASSERT_EQ(left[i], Clock::time_point{} + static_cast<int>(i + 1) * ByteAt(rate))
          << "byte " << i;
    }
    EXPECT_EQ(port.looks.back(), left.back());
  }
}

// Bytes held between pacing sleeps reach the port before anything else is
// done with it, each use of the port in its own row.
TEST_F(TransmitPacerTest, HeldBytesGoBeforeAnyOtherUseOfThePort) {
  const WakeSignal wake;
  const struct {
    const char* name;
    std::function<void(TransmitPacer&, PortHandle)> use;
  } uses[] = {
      {"BytesWaiting",
       [](TransmitPacer& p, PortHandle h) {
         std::uint32_t n = 0;
         p.BytesWaiting(h, n);
       }},
      {"ReadByte",
       [](TransmitPacer& p, PortHandle h) {
         std::uint8_t b = 0;
         p.ReadByte(h, b);
       }},
      {"WaitReadable",
       [&wake](TransmitPacer& p, PortHandle h) {
         p.WaitReadable(h, std::chrono::milliseconds(5), wake, 1);
       }},
      {"SetLineRate", [](TransmitPacer& p, PortHandle h) { p.SetLineRate(h, 9600); }},
      {"RestoreTimeouts", [](TransmitPacer& p, PortHandle h) { p.RestoreTimeouts(h, {}); }},
      {"ClosePort", [](TransmitPacer& p, PortHandle h) { p.ClosePort(h); }},
  };
  for (const auto& use : uses) {
    SCOPED_TRACE(use.name);
    VirtualTime time;
    RecordingPort port(time);
    TransmitPacer pacer(
        port, [&time] { return time.now; },
        [&time](Clock::time_point until) { time.now = std::max(time.now, until); });
    const PortHandle handle = pacer.OpenPort("COM1", false);
    ASSERT_EQ(pacer.SetLineRate(handle, 115200), 1);
    port.calls.clear();
    for (const int b : {0x50, 0x00, 0x01, 0x02, 0x03})
      ASSERT_TRUE(pacer.WriteByte(handle, static_cast<std::uint8_t>(b)));
    EXPECT_TRUE(port.calls.empty()) << "five bytes fit the FIFO: nothing is due yet";

    use.use(pacer, handle);
    const std::vector<std::string> expected{"write 5", use.name};
    ASSERT_GE(port.calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(port.calls.begin(), port.calls.begin() + 2), expected);
    ASSERT_EQ(port.runs.size(), 1u);
    EXPECT_EQ(port.runs[0], (std::vector<std::uint8_t>{0x50, 0x00, 0x01, 0x02, 0x03}));
  }
}

TEST_F(TransmitPacerTest, AFailedRunFailsTheCallThatHandedItOnAndEveryLaterOne) {
  ASSERT_EQ(pacer_.SetLineRate(handle_, 115200), 1);
  ASSERT_TRUE(pacer_.WriteByte(handle_, 0x27));
  port_.failRuns = true;
  std::uint32_t waiting = 0;
  EXPECT_FALSE(pacer_.BytesWaiting(handle_, waiting));
  EXPECT_FALSE(pacer_.WriteByte(handle_, 0x27));
  EXPECT_FALSE(pacer_.BytesWaiting(handle_, waiting));
  EXPECT_EQ(pacer_.SetLineRate(handle_, 9600), 0);

  // A new update starts clean.
  pacer_.ClosePort(handle_);
  port_.failRuns = false;
  const PortHandle again = pacer_.OpenPort("COM1", false);
  ASSERT_EQ(pacer_.SetLineRate(again, 115200), 1);
  EXPECT_TRUE(pacer_.WriteByte(again, 0x27));
  EXPECT_TRUE(pacer_.BytesWaiting(again, waiting));
}

// Discovery may close its probe handles while an update runs: that must not
// hand over, or forget, the update's held bytes.
TEST_F(TransmitPacerTest, AProbeHandleLeavesTheUpdatesBytesAlone) {
  ASSERT_EQ(pacer_.SetLineRate(handle_, 115200), 1);
  port_.calls.clear();
  ASSERT_TRUE(pacer_.WriteByte(handle_, 0x55));
  const PortHandle probe = pacer_.OpenPort("COM2", true);
  ASSERT_NE(probe, handle_);
  EXPECT_TRUE(pacer_.TryLineRate(probe, 9600));
  pacer_.ClosePort(probe);
  EXPECT_EQ(port_.calls, std::vector<std::string>{"ClosePort"});

  std::uint32_t waiting = 0;
  ASSERT_TRUE(pacer_.BytesWaiting(handle_, waiting));
  ASSERT_EQ(port_.runs.size(), 1u);
  EXPECT_EQ(port_.runs[0], std::vector<std::uint8_t>{0x55});
}

// Where sleeps are whole milliseconds, cut down (Windows), the pacer lets the
// writes run ahead far enough that the line never idles while it sleeps (two
// granularities, or the FIFO where that is longer), and looks for an answer no
// earlier than a millisecond before the frame has left.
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
  const nanoseconds ahead = std::max<nanoseconds>(
      2 * granularity, static_cast<int>(TransmitPacer::FifoBytes(115200)) * kByteAt115200);
  for (int i = 0; i < count; ++i) ASSERT_TRUE(pacer.WriteByte(handle, 0x50));
  // A look hands over what is still held.
  std::uint32_t waiting = 0;
  ASSERT_TRUE(pacer.BytesWaiting(handle, waiting));
  ASSERT_EQ(port.writes.size(), static_cast<std::size_t>(count));
  for (int i = 1; i < count; ++i) {
    // Byte i is handed over before byte i-1 has left: the line never idles ...
    EXPECT_LE(port.writes[static_cast<std::size_t>(i)], Clock::time_point{} + i * kByteAt115200)
        << i;
    // ... and no further (and a byte) ahead of it.
    EXPECT_GE(port.writes[static_cast<std::size_t>(i)] + ahead + kByteAt115200,
              Clock::time_point{} + i * kByteAt115200)
        << i;
  }
  EXPECT_GT(time.sleeps, 0);
  const Clock::time_point allSent = Clock::time_point{} + count * kByteAt115200;
  EXPECT_LE(port.looks.back(), allSent);
  EXPECT_GE(port.looks.back() + granularity, allSent);
}

}  // namespace
}  // namespace selkin
