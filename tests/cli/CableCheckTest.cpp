// The cable check's logic against a looped cable in this process, on a
// virtual clock: each byte takes its line time, each echo the cable's
// latency, and a wait for an echo that never comes costs no real time.
#include "cli/cable/CableCheck.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

#include "cli/cable/UpdatePrediction.h"
#include "serial/PortTables.h"

namespace selkin {
namespace {

using namespace std::chrono_literals;
using Clock = CableCheckHooks::Clock;

class FakeLoop final : public SerialDriver {
 public:
  std::set<std::uint32_t> refusedRates;
  std::set<std::uint32_t> silentRates;
  // At these rates every byte whose index in the pattern is odd comes back wrong.
  std::set<std::uint32_t> garbledRates;
  // At these rates the pattern's last byte never comes back.
  std::set<std::uint32_t> shortRates;
  std::chrono::microseconds latency{0};
  // An adapter's latency timer instead: each echo waits for the next of its
  // time-outs, every `timer` from the start.
  std::chrono::microseconds timer{0};
  // What a lone echo waits beyond `latency` at a rate (a UART's FIFO timeout).
  std::map<std::uint32_t, std::chrono::microseconds> heldAt;
  bool failTimeouts = false;
  int tunes = 0;  // TuneAsForUpdate calls

  Clock::time_point now{};
  int opens = 0, closes = 0, restores = 0;
  std::uint32_t rate = 0;

  PortHandle OpenPort(const char*, bool) override {
    ++opens;
    return 7;
  }
  bool SaveAndClearTimeouts(PortHandle, CommTimeouts&, bool& savedOk) override {
    savedOk = !failTimeouts;
    return !failTimeouts;
  }
  int SetLineRate(PortHandle, std::uint32_t r) override {
    if (refusedRates.count(r) > 0) return 0;
    rate = r;
    sentAtRate_ = 0;
    return 1;
  }
  bool WriteByte(PortHandle, std::uint8_t byte) override {
    now += std::chrono::nanoseconds(10'000'000'000LL / rate);
    const std::size_t index = sentAtRate_++;
    if (silentRates.count(rate) > 0) return true;
    if (shortRates.count(rate) > 0 && index == kPatternBytes - 1) return true;
    if (garbledRates.count(rate) > 0 && index % 2 == 1) byte ^= 0x10;
    const auto held = heldAt.count(rate) > 0 ? heldAt.at(rate) : std::chrono::microseconds(0);
    Clock::time_point at = now + latency + held;
    if (timer > timer.zero()) {
      at = Clock::time_point((at.time_since_epoch() + timer - std::chrono::nanoseconds(1)) / timer *
                             timer);
    }
    echoes_.push_back({static_cast<std::uint8_t>(byte), rate, at});
    return true;
  }
  bool TuneAsForUpdate(PortHandle) override {
    ++tunes;
    return true;
  }
  bool BytesWaiting(PortHandle, std::uint32_t& count) override {
    count = 0;
    for (const Echo& e : echoes_) count += e.at <= now ? 1u : 0u;
    return true;
  }
  bool ReadByte(PortHandle, std::uint8_t& byte) override {
    // An echo of a byte sent at another rate than the receiver listens at
    // arrives garbled.
    byte = echoes_.front().rate == rate ? echoes_.front().byte : echoes_.front().byte ^ 0xA5;
    echoes_.pop_front();
    return true;
  }
  void RestoreTimeouts(PortHandle, const CommTimeouts&) override { ++restores; }
  void ClosePort(PortHandle) override { ++closes; }
  bool QueryLineSettings(PortHandle) override { return true; }
  bool TryLineRate(PortHandle, std::uint32_t) override { return true; }
  void WaitReadable(PortHandle, std::chrono::milliseconds maxWait, const WakeSignal&,
                    std::uint32_t) override {
    const Clock::time_point limit = now + maxWait;
    now = echoes_.empty() ? limit : std::min(limit, std::max(now, echoes_.front().at));
  }

 private:
  struct Echo {
    std::uint8_t byte;
    std::uint32_t rate;
    Clock::time_point at;
  };
  std::deque<Echo> echoes_;
  std::size_t sentAtRate_ = 0;
};

CableCheckHooks OnVirtualTime(FakeLoop& loop) {
  CableCheckHooks hooks;
  hooks.now = [&loop] { return loop.now; };
  hooks.idleUntil = [&loop](Clock::time_point t) { loop.now = std::max(loop.now, t); };
  return hooks;
}

CableCheckResult Check(FakeLoop& loop, const WakeSignal& stop) {
  return CheckCable(loop, "COM1", stop, OnVirtualTime(loop));
}

TEST(CableCheck, ThePatternHoldsNoZeroByte) {
  const std::vector<std::uint8_t> pattern = CheckPattern(1000);
  ASSERT_EQ(pattern.size(), 1000u);
  EXPECT_EQ(std::count(pattern.begin(), pattern.end(), 0), 0);
  EXPECT_EQ(std::set<std::uint8_t>(pattern.begin(), pattern.end()).size(), 255u);
}

TEST(CableCheck, TellsEachRatesFaultAndGivesThePortBack) {
  FakeLoop loop;
  loop.refusedRates = {115200};
  loop.garbledRates = {57600};
  loop.silentRates = {19200};
  loop.shortRates = {4800};
  WakeSignal stop;
  std::vector<std::uint32_t> told;
  CableCheckHooks hooks = OnVirtualTime(loop);
  hooks.onRate = [&told](const RateCheck& r) { told.push_back(r.rate); };
  const CableCheckResult result = CheckCable(loop, "COM1", stop, hooks);

  EXPECT_EQ(result.end, CheckEnd::kDone);
  const struct {
    RateOutcome outcome;
    std::uint32_t received, wrong;
  } expected[] = {
      {RateOutcome::kRateRefused, 0, 0}, {RateOutcome::kWrongBytes, 64, 32},
      {RateOutcome::kOk, 64, 0},         {RateOutcome::kNothingBack, 0, 64},
      {RateOutcome::kOk, 64, 0},         {RateOutcome::kWrongBytes, 63, 1},
      {RateOutcome::kOk, 64, 0},
  };
  ASSERT_EQ(result.rates.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(result.rates[i].rate, g_rateTable[i].rate);
    EXPECT_EQ(result.rates[i].outcome, expected[i].outcome) << g_rateTable[i].rate;
    EXPECT_EQ(result.rates[i].received, expected[i].received) << g_rateTable[i].rate;
    EXPECT_EQ(result.rates[i].wrong, expected[i].wrong) << g_rateTable[i].rate;
    EXPECT_EQ(told.at(i), g_rateTable[i].rate);
  }
  // Timed at the fastest rate that passed.
  ASSERT_TRUE(result.turnaround.has_value());
  EXPECT_EQ(result.turnaround->rate, 38400u);
  EXPECT_EQ(loop.opens, 1);
  EXPECT_EQ(loop.restores, 1);
  EXPECT_EQ(loop.closes, 1);
}

// On virtual time a turn takes exactly its line time and the latency.
TEST(CableCheck, TimesBothTurnsAtTheFastestRate) {
  FakeLoop loop;
  loop.latency = 16ms;
  WakeSignal stop;
  const CableCheckResult result = Check(loop, stop);
  ASSERT_TRUE(result.turnaround.has_value());
  const Turnaround& t = *result.turnaround;
  EXPECT_EQ(t.rate, 115200u);
  EXPECT_EQ(t.oneByte.bytes, 1u);
  EXPECT_EQ(t.readBack.bytes, 146u);
  EXPECT_GE(t.oneByte.samples.size(), kFewestSamples);
  EXPECT_GE(t.readBack.samples.size(), kFewestSamples);
  const auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / 115200);
  EXPECT_EQ(t.oneByte.Median(), byteTime + 16ms);
  EXPECT_EQ(t.readBack.Median(), 146 * byteTime + 16ms);
  EXPECT_EQ(t.linkRate, 9600u);
  EXPECT_EQ(t.linkOneByte.Median(), std::chrono::nanoseconds(10'000'000'000LL / 9600) + 16ms);
  // A block written: the frame's time idle, then a byte out and back.
  EXPECT_EQ(t.blockWrite.bytes, kBlockWriteTurnBytes);
  EXPECT_GE(t.blockWrite.samples.size(), kFewestSamples);
  EXPECT_EQ(t.blockWrite.Median(), LineTime(kBlockWriteTurnBytes - 1, 115200) + byteTime + 16ms);
}

// A latency timer and a fixed delay cost a lone byte alike; the block
// write's turn, whose line time passes within the timer's period, tells them
// apart, and so what the prediction may hide of a turn's line time.
TEST(CableCheck, ABlockWritesTurnTellsATimerFromAFixedDelay) {
  const auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / 115200);
  WakeSignal stop;
  FakeLoop timed;
  timed.timer = 16ms;
  CableCheckResult result = Check(timed, stop);
  ASSERT_TRUE(result.turnaround.has_value());
  EXPECT_EQ(result.turnaround->oneByte.Median(), 16ms);
  EXPECT_EQ(result.turnaround->blockWrite.Median(), 16ms);
  EXPECT_EQ(result.turnaround->linkOneByte.Median(), 16ms);
  TurnCosts costs = TurnCostsFrom(*result.turnaround);
  EXPECT_EQ(costs.timerHeadroom, LineTime(kBlockWriteTurnBytes, 115200) - LineTime(1, 115200));
  // The same period at the link-up's rate, where the lone byte takes longer.
  EXPECT_EQ(costs.linkTimerHeadroom,
            costs.timerHeadroom - (LineTime(1, 9600) - LineTime(1, 115200)));

  FakeLoop delayed;
  delayed.latency = 16ms;
  result = Check(delayed, stop);
  ASSERT_TRUE(result.turnaround.has_value());
  EXPECT_EQ(result.turnaround->oneByte.Median(), byteTime + 16ms);
  EXPECT_EQ(result.turnaround->blockWrite.Median(),
            LineTime(kBlockWriteTurnBytes - 1, 115200) + byteTime + 16ms);
  costs = TurnCostsFrom(*result.turnaround);
  EXPECT_EQ(costs.timerHeadroom, 0ns);
  EXPECT_EQ(costs.linkTimerHeadroom, 0ns);
}

// The link-up's echoes come at its own rate, where a UART's FIFO holds each
// lone byte twelve times as long as at 115200: they are timed there too, on a
// port tuned as the update will tune it.
TEST(CableCheck, TimesTheLinkUpsTurnsAtItsOwnRate) {
  FakeLoop loop;
  loop.heldAt = {{115200, 347us}, {9600, 4167us}};
  WakeSignal stop;
  CableCheckResult result = Check(loop, stop);
  EXPECT_EQ(loop.tunes, 1);
  EXPECT_TRUE(result.tunedAsForUpdate);
  ASSERT_TRUE(result.turnaround.has_value());
  const auto byteAt = [](std::uint32_t rate) {
    return std::chrono::nanoseconds(10'000'000'000LL / rate);
  };
  EXPECT_EQ(result.turnaround->oneByte.Median(), byteAt(115200) + 347us);
  EXPECT_EQ(result.turnaround->linkRate, 9600u);
  EXPECT_GE(result.turnaround->linkOneByte.samples.size(), kFewestSamples);
  EXPECT_EQ(result.turnaround->linkOneByte.Median(), byteAt(9600) + 4167us);
  EXPECT_EQ(result.rates.size(), 7u) << "the rates' rows stay as they were";

  // Where the fastest rate that passed is the link-up's, one timing serves both.
  FakeLoop slow;
  slow.refusedRates = {115200, 57600, 38400, 19200};
  slow.heldAt = {{9600, 4167us}};
  result = Check(slow, stop);
  ASSERT_TRUE(result.turnaround.has_value());
  EXPECT_EQ(result.turnaround->rate, 9600u);
  EXPECT_EQ(result.turnaround->linkRate, 9600u);
  EXPECT_EQ(result.turnaround->linkOneByte.samples, result.turnaround->oneByte.samples);
}

// Behind a latency longer than a rate's window every echo comes back after
// it: the echoes still belong to their rate, which says how late they came,
// and the next rate starts on a quiet line.
TEST(CableCheck, EchoesLaterThanTheWindowBelongToTheirRate) {
  FakeLoop loop;
  loop.latency = 600ms;
  WakeSignal stop;
  const CableCheckResult result = Check(loop, stop);
  EXPECT_EQ(result.end, CheckEnd::kDone);
  ASSERT_EQ(result.rates.size(), 7u);
  for (const RateCheck& r : result.rates) {
    EXPECT_EQ(r.outcome, RateOutcome::kOk) << r.rate;
    EXPECT_EQ(r.received, 64u) << r.rate;
    EXPECT_EQ(r.wrong, 0u) << r.rate;
    ASSERT_TRUE(r.late.has_value()) << r.rate;
    // The fake's byte times are whole nanoseconds.
    EXPECT_NEAR(static_cast<double>(r.late->count()), 600e6, 1e3) << r.rate;
  }
  // Far too late for the rate match: no update to time the turns for.
  EXPECT_FALSE(result.turnaround.has_value());
  EXPECT_EQ(loop.closes, 1);
}

// Echoes within the window are on time, however long the adapter holds them.
TEST(CableCheck, EchoesWithinTheWindowAreOnTime) {
  FakeLoop loop;
  loop.latency = 300ms;
  WakeSignal stop;
  const CableCheckResult result = Check(loop, stop);
  ASSERT_EQ(result.rates.size(), 7u);
  for (const RateCheck& r : result.rates) {
    EXPECT_EQ(r.outcome, RateOutcome::kOk) << r.rate;
    EXPECT_FALSE(r.late.has_value()) << r.rate;
  }
}

TEST(CableCheck, EndsWithoutRatesWhenThePortCannotBeSetUp) {
  FakeLoop loop;
  loop.failTimeouts = true;
  WakeSignal stop;
  const CableCheckResult result = Check(loop, stop);
  EXPECT_EQ(result.end, CheckEnd::kSetupFailed);
  EXPECT_TRUE(result.rates.empty());
  EXPECT_EQ(loop.restores, 0);
  EXPECT_EQ(loop.closes, 1);
}

TEST(CableCheck, AStopEndsItAtTheNextWaitAndGivesThePortBack) {
  FakeLoop loop;
  loop.silentRates = {115200};
  WakeSignal stop;
  stop.Notify();
  const CableCheckResult result = Check(loop, stop);
  EXPECT_EQ(result.end, CheckEnd::kStopped);
  EXPECT_TRUE(result.rates.empty());
  EXPECT_EQ(loop.restores, 1);
  EXPECT_EQ(loop.closes, 1);
}

}  // namespace
}  // namespace selkin
