#include "cli/cable/UpdatePrediction.h"

#include <gtest/gtest.h>

namespace selkin {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

TEST(UpdatePrediction, LineTimeIsTenBitsAByte) {
  EXPECT_EQ(LineTime(1, 9600), nanoseconds(1'041'666));
  EXPECT_EQ(LineTime(115200, 115200), 10s);
  EXPECT_EQ(LineTime(146, 115200), nanoseconds(12'673'611));
  EXPECT_EQ(LineTime(5, 0), 0ns);
}

// The answer to the first zero byte must be back by the end of the tenth
// burst of ten: 98 byte times beyond its own.
TEST(UpdatePrediction, TheLinkUpTakesAnAnswerOnlyWhileItsBurstsLast) {
  EXPECT_EQ(LinkUpWindow(9600), LineTime(98, 9600));
  EXPECT_EQ(LinkUpWindow(2400), LineTime(98, 2400));
  UpdatePrediction p;
  p.linkRate = 9600;
  p.costs.linkShortTurn = 102ms;
  EXPECT_TRUE(p.LinksUp());
  p.costs.linkShortTurn = 103ms;
  EXPECT_FALSE(p.LinksUp());
  p.linkRate = 4800;
  EXPECT_TRUE(p.LinksUp());
  // What a turn costs at the working rate is not what the rate match waits for.
  p.linkRate = 9600;
  p.costs.linkShortTurn = 5ms;
  p.costs.shortTurn = 150ms;
  EXPECT_TRUE(p.LinksUp());
}

TEST(UpdatePrediction, AddsLineTimeTurnsAndPauses) {
  const struct {
    const char* name;
    RateLeg link;
    RateLeg working;
    std::chrono::milliseconds pauses;
    TurnCosts costs;
    nanoseconds line, turns;
    std::uint64_t turnCount;
    nanoseconds fifo;
  } cases[] = {
      {"no turn cost",
       {9600, 960, 0, 10, 0, {}},
       {115200, 5760, 5760, 4, 2, {}},
       500ms,
       {0ns, 0ns, 0ns},
       1s + 1s,
       0ns,
       16,
       0ns},
      {"short and long turns",
       {9600, 480, 480, 100, 0, {}},
       {115200, 0, 11520, 3, 5, {}},
       0ms,
       {200us, 1ms, 200us},
       1s + 1s,
       100 * 200us + 3 * 200us + 5 * 1ms,
       108,
       // Each turn's share of a FIFO's four character times, at most what it costs.
       100 * 200us + 3 * 200us + 5 * ReceiveFifoTimeout(115200)},
      // A UART's FIFO at its trigger of 8: each lone answer byte waits four
      // character times, 12 times as long at the link-up's 9600 as at 115200.
      {"the link-up's turns at their own cost",
       {9600, 480, 480, 100, 0, {}},
       {115200, 0, 11520, 3, 5, {}},
       0ms,
       {400us, 1ms, 4600us},
       1s + 1s,
       100 * 4600us + 3 * 400us + 5 * 1ms,
       108,
       100 * ReceiveFifoTimeout(9600) + 8 * ReceiveFifoTimeout(115200)},
      {"another working rate",
       {4800, 48, 0, 1, 0, {}},
       {38400, 3840, 0, 0, 1, {}},
       7680ms,
       {16ms, 16ms, 16ms},
       100ms + 1s,
       2 * 16ms,
       2,
       ReceiveFifoTimeout(4800) + ReceiveFifoTimeout(38400)},
  };
  for (const auto& c : cases) {
    UpdateTraffic traffic;
    traffic.linkUp = c.link;
    traffic.working = c.working;
    traffic.pauses = c.pauses;
    const UpdatePrediction p = PredictUpdate(traffic, c.costs);
    EXPECT_EQ(p.lineTime, c.line) << c.name;
    EXPECT_EQ(p.turnTime, c.turns) << c.name;
    EXPECT_EQ(p.pauseTime, c.pauses) << c.name;
    EXPECT_EQ(p.turns, c.turnCount) << c.name;
    EXPECT_EQ(p.fifoTime, c.fifo) << c.name;
    EXPECT_EQ(p.Total(), c.line + c.turns + c.pauses) << c.name;
    EXPECT_EQ(p.linkRate, c.link.rate) << c.name;
    EXPECT_EQ(p.workingRate, c.working.rate) << c.name;
  }
}

// A short turn's cost by the bytes it puts on the line, behind a 16 ms
// latency timer and behind a fixed delay that costs a lone byte as much.
TEST(UpdatePrediction, BehindATimerATurnCostsThePeriodOrItsLineTime) {
  const std::uint32_t rate = 115200;
  const auto line = [rate](std::uint64_t bytes) { return LineTime(bytes, rate); };
  // What a one-byte turn costs beyond its line, both ways.
  const nanoseconds beyond = 16ms - line(1);
  const struct {
    const char* name;
    nanoseconds headroom;
    std::uint64_t bytes;
    nanoseconds turn;  // the whole turn: its line time and its cost
  } cases[] = {
      // The timer hides up to 12 ms of line time beyond a lone byte's.
      {"an echo, timer", 12ms, 2, 16ms},
      {"a block written, timer", 12ms, 135, 16ms},
      {"past the period, timer", 12ms, 297, line(297) + beyond - 12ms},
      {"an echo, delay", 0ns, 2, line(2) + beyond},
      {"a block written, delay", 0ns, 135, line(135) + beyond},
  };
  for (const auto& c : cases) {
    UpdateTraffic traffic;
    traffic.working = {rate, 3 * (c.bytes - 1), 3, 3, 0, {{c.bytes, 3}}};
    TurnCosts costs;
    costs.shortTurn = beyond;
    costs.timerHeadroom = c.headroom;
    const UpdatePrediction p = PredictUpdate(traffic, costs);
    EXPECT_EQ(p.turns, 3u) << c.name;
    EXPECT_EQ(p.lineTime + p.turnTime, 3 * c.turn) << c.name;
  }

  // The link-up's turns by its own headroom; turns not counted by their
  // bytes, and long ones, hide nothing.
  UpdateTraffic traffic;
  traffic.linkUp = {9600, 10, 10, 10, 0, {{2, 10}}};
  traffic.working = {rate, 1000, 1000, 5, 2, {{135, 3}}};
  TurnCosts costs{beyond, 2ms, 16ms - LineTime(1, 9600), 12ms, 10ms};
  const UpdatePrediction p = PredictUpdate(traffic, costs);
  EXPECT_EQ(p.turns, 17u);
  EXPECT_EQ(p.turnTime,
            10 * (16ms - LineTime(2, 9600)) + 3 * (16ms - line(135)) + 2 * beyond + 2 * 2ms);
}

// On a looped cable a byte crosses the line once: what a turn costs beyond
// the line is its median less that, never below zero.
TEST(UpdatePrediction, TurnCostsAreTheMediansBeyondTheLine) {
  Turnaround t;
  t.rate = 115200;
  t.oneByte = {1, {400us, 300us, 200us, 90us}};  // median 250 us, line 86.8 us
  t.readBack = {146, {13ms, 12ms, 14ms}};        // median 13 ms, line 12.67 ms
  t.linkRate = 9600;
  t.linkOneByte = {1, {7ms, 6ms, 8ms}};  // median 7 ms, line 1.04 ms
  const TurnCosts costs = TurnCostsFrom(t);
  EXPECT_EQ(costs.shortTurn, 250us - LineTime(1, 115200));
  EXPECT_EQ(costs.longTurn, 13ms - LineTime(146, 115200));
  EXPECT_EQ(costs.linkShortTurn, 7ms - LineTime(1, 9600));
  EXPECT_EQ(costs.timerHeadroom, 0ns) << "no block write timed";

  t.oneByte = {1, {50us}};
  EXPECT_EQ(TurnCostsFrom(t).shortTurn, 0ns);
  EXPECT_EQ(ReceiveFifoTimeout(9600), LineTime(4, 9600));
}

// A block written that costs as much beyond its line as a lone byte is a
// fixed delay; one that costs at most half as much, a timer, whose period
// hides the difference, at the link-up's rate less its byte's longer line.
TEST(UpdatePrediction, ABlockWriteCheaperThanALoneByteTellsATimer) {
  const auto line = [](std::uint64_t bytes) { return LineTime(bytes, 115200); };
  const nanoseconds shortTurn = 16ms - line(1);
  const nanoseconds timerHeadroom = line(135) - line(1);
  const struct {
    const char* name;
    nanoseconds block;  // the block write's median
    nanoseconds headroom, linkHeadroom;
  } cases[] = {
      {"a 16 ms timer", 16ms, timerHeadroom, timerHeadroom - (LineTime(1, 9600) - line(1))},
      {"a fixed delay", line(135) + shortTurn, 0ns, 0ns},
      {"half as much", line(135) + shortTurn / 2 - 1ns, shortTurn - shortTurn / 2 + 1ns,
       shortTurn - shortTurn / 2 + 1ns - (LineTime(1, 9600) - line(1))},
      {"more than half", line(135) + shortTurn / 2 + 1us, 0ns, 0ns},
  };
  for (const auto& c : cases) {
    Turnaround t;
    t.rate = 115200;
    t.oneByte = {1, {16ms}};
    t.readBack = {146, {27ms}};
    t.blockWrite = {135, {c.block}};
    t.linkRate = 9600;
    t.linkOneByte = {1, {16ms}};
    const TurnCosts costs = TurnCostsFrom(t);
    EXPECT_EQ(costs.shortTurn, shortTurn) << c.name;
    EXPECT_EQ(costs.timerHeadroom, c.headroom) << c.name;
    EXPECT_EQ(costs.linkTimerHeadroom, c.linkHeadroom) << c.name;
  }
}

TEST(UpdatePrediction, LinksUpAtTheFirstMatchRateThatPassed) {
  EXPECT_EQ(LinkUpRate({115200, 57600, 9600, 4800}), 9600u);
  EXPECT_EQ(LinkUpRate({115200, 4800, 2400}), 4800u);
  EXPECT_EQ(LinkUpRate({2400}), 2400u);
  EXPECT_EQ(LinkUpRate({115200, 19200}), std::nullopt);
}

// The prediction from a check counts this build's image with the usual unit:
// the turns of the engine's own count, the link-up at 9600, the rest at the
// fastest rate that passed.
TEST(UpdatePrediction, FromACheckUsesTheEnginesCountAtTheRatesThatPassed) {
  CableCheckResult check;
  for (const std::uint32_t rate : {115200u, 57600u, 38400u, 19200u, 9600u, 4800u, 2400u}) {
    check.rates.push_back({rate,
                           rate == 115200 ? RateOutcome::kWrongBytes : RateOutcome::kOk,
                           64,
                           64,
                           rate == 115200 ? 3u : 0u,
                           {}});
  }
  Turnaround turns;
  turns.rate = 57600;
  turns.oneByte = {1, {1ms}};
  turns.readBack = {146, {30ms}};
  turns.linkRate = 9600;
  turns.linkOneByte = {1, {6ms}};
  check.turnaround = turns;
  const std::optional<UpdatePrediction> p = PredictFromCheck(check);
  ASSERT_TRUE(p.has_value());
  const UpdateTraffic traffic =
      CountUpdateTraffic(EmbeddedImages().firmware, kUsualProgrammingUnit, 9600, 57600);
  EXPECT_EQ(p->linkRate, 9600u);
  EXPECT_EQ(p->workingRate, 57600u);
  EXPECT_EQ(p->turns,
            traffic.linkUp.shortTurns + traffic.working.shortTurns + traffic.working.longTurns);
  EXPECT_EQ(p->pauseTime, traffic.pauses);
  // The link-up's turns (the boot program's echoes) at what they cost at 9600.
  const auto count = [](std::uint64_t n) { return static_cast<std::int64_t>(n); };
  EXPECT_EQ(p->turnTime, count(traffic.linkUp.shortTurns) * (6ms - LineTime(1, 9600)) +
                             count(traffic.working.shortTurns) * (1ms - LineTime(1, 57600)) +
                             count(traffic.working.longTurns) * (30ms - LineTime(146, 57600)));
  // Without the link-up's turns timed, nothing is predicted.
  check.turnaround->linkOneByte.samples.clear();
  EXPECT_FALSE(PredictFromCheck(check).has_value());
  check.turnaround.reset();
  EXPECT_FALSE(PredictFromCheck(check).has_value());
}

}  // namespace
}  // namespace selkin
