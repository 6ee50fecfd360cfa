/*
 * Turns the turns timed on a looped cable into the time an update would take. PredictFromCheck
 * picks the link-up's rate from those that passed, counts the traffic at that rate and at the
 * timed one, and has TurnCostsFrom reduce the medians to costs beyond the line. PredictUpdate then
 * sums both legs through AddLeg. Times are whole nanoseconds, and a turn's cost is kept from going
 * below zero.
 */
#include "cli/cable/UpdatePrediction.h"

#include <algorithm>

#include "engine/ProtocolConstants.h"
#include "serial/PortTables.h"

namespace selkin {
namespace {

using std::chrono::nanoseconds;

// A median can come out below the computed line time; the clamp gives zero then, and TurnCostsFrom
// needs that lower bound for its own std::clamp.
nanoseconds BeyondLine(const TurnTimes& times, std::uint32_t rate) {
  return std::max(nanoseconds::zero(), times.Median() - LineTime(times.bytes, rate));
}

void AddLeg(UpdatePrediction& p, const RateLeg& leg, nanoseconds shortTurn, nanoseconds headroom,
            nanoseconds longTurn) {
  p.lineTime += LineTime(leg.bytesOut + leg.bytesIn, leg.rate);
  const nanoseconds fifo = ReceiveFifoTimeout(leg.rate);
  const auto add = [&](std::uint64_t count, nanoseconds cost) {
    const auto n = static_cast<std::int64_t>(count);
    p.turnTime += n * cost;
    p.fifoTime += n * std::min(cost, fifo);
    p.turns += count;
  };
  const nanoseconds oneByte = LineTime(1, leg.rate);
  std::uint64_t byBytes = 0;
  for (const auto& [bytes, count] : leg.shortTurnsByBytes) {
    // At 115200 a 5-byte turn has 347,222 ns more line time than a 1-byte one: with a shortTurn of
    // 1 ms and a headroom of 0.9 ms it costs 652,778 ns. Having shortTurn in the minimum keeps the
    // cost from going negative.
    const nanoseconds longer = std::max(nanoseconds::zero(), LineTime(bytes, leg.rate) - oneByte);
    add(count, shortTurn - std::min({longer, headroom, shortTurn}));
    byBytes += count;
  }
  // Short turns without a byte count pay the full cost; the inner minimum keeps the unsigned
  // difference from wrapping.
  add(leg.shortTurns - std::min(byBytes, leg.shortTurns), shortTurn);
  add(leg.longTurns, longTurn);
}

}  // namespace

nanoseconds LineTime(std::uint64_t bytes, std::uint32_t rate) {
  if (rate == 0) return nanoseconds::zero();
  // Ten bits a byte, rounded down to a nanosecond: 1 byte at 9600 gives 1,041,666.
  return nanoseconds(static_cast<std::int64_t>(bytes * 10'000'000'000ull / rate));
}

nanoseconds LinkUpWindow(std::uint32_t rate) {
  return LineTime(static_cast<std::uint64_t>(kMatchBurstsPerRate) * kMatchBurstBytes - 2, rate);
}

nanoseconds ReceiveFifoTimeout(std::uint32_t rate) {
  return LineTime(4, rate);
}

nanoseconds BlockWriteBeyondLine(const Turnaround& t) {
  return t.blockWrite.samples.empty() ? nanoseconds::zero() : BeyondLine(t.blockWrite, t.rate);
}

TurnCosts TurnCostsFrom(const Turnaround& t) {
  TurnCosts c;
  c.shortTurn = BeyondLine(t.oneByte, t.rate);
  c.longTurn = BeyondLine(t.readBack, t.rate);
  c.linkShortTurn =
      t.linkOneByte.samples.empty() ? c.shortTurn : BeyondLine(t.linkOneByte, t.linkRate);
  if (t.blockWrite.samples.empty() || t.oneByte.samples.empty()) return c;
  const nanoseconds block = BlockWriteBeyondLine(t);
  if (2 * block > c.shortTurn) return c;
  c.timerHeadroom = c.shortTurn - block;
  // Between 115200 and 9600 a byte's line time grows by 954,861 ns, so a headroom of 0.8 ms is
  // used up and the link-up's is zero.
  const nanoseconds longerByte = LineTime(1, t.linkRate) - LineTime(1, t.rate);
  c.linkTimerHeadroom =
      std::clamp(c.timerHeadroom - longerByte, nanoseconds::zero(), c.linkShortTurn);
  return c;
}

UpdatePrediction PredictUpdate(const UpdateTraffic& traffic, const TurnCosts& costs) {
  UpdatePrediction p;
  p.linkRate = traffic.linkUp.rate;
  p.workingRate = traffic.working.rate;
  // The link-up has no long turns; were there any, they would cost as the working rate's.
  AddLeg(p, traffic.linkUp, costs.linkShortTurn, costs.linkTimerHeadroom, costs.longTurn);
  AddLeg(p, traffic.working, costs.shortTurn, costs.timerHeadroom, costs.longTurn);
  p.pauseTime = traffic.pauses;
  p.costs = costs;
  return p;
}

std::optional<std::uint32_t> LinkUpRate(const std::vector<std::uint32_t>& passed) {
  // The table's row order decides which rate wins, not the order of `passed`.
  for (int row = kFirstMatchRow; row <= kLastMatchRow; ++row) {
    const std::uint32_t rate = g_rateTable[row].rate;
    if (std::find(passed.begin(), passed.end(), rate) != passed.end()) return rate;
  }
  return std::nullopt;
}

std::optional<UpdatePrediction> PredictFromCheck(const CableCheckResult& check) {
  if (!check.turnaround || check.turnaround->oneByte.samples.empty() ||
      check.turnaround->readBack.samples.empty() || check.turnaround->linkOneByte.samples.empty()) {
    return std::nullopt;
  }
  std::vector<std::uint32_t> passed;
  for (const RateCheck& r : check.rates) {
    if (r.outcome == RateOutcome::kOk) passed.push_back(r.rate);
  }
  const std::optional<std::uint32_t> linkRate = LinkUpRate(passed);
  if (!linkRate) return std::nullopt;
  const UpdateTraffic traffic = CountUpdateTraffic(EmbeddedImages().firmware, kUsualProgrammingUnit,
                                                   *linkRate, check.turnaround->rate);
  return PredictUpdate(traffic, TurnCostsFrom(*check.turnaround));
}

}  // namespace selkin
