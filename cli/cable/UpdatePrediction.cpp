#include "cli/cable/UpdatePrediction.h"

#include <algorithm>

#include "engine/ProtocolConstants.h"
#include "serial/PortTables.h"

namespace selkin {
namespace {

using std::chrono::nanoseconds;

nanoseconds BeyondLine(const TurnTimes& times, std::uint32_t rate) {
  return std::max(nanoseconds::zero(), times.Median() - LineTime(times.bytes, rate));
}

void AddLeg(UpdatePrediction& p, const RateLeg& leg, nanoseconds shortTurn, nanoseconds longTurn) {
  p.lineTime += LineTime(leg.bytesOut + leg.bytesIn, leg.rate);
  const auto shortTurns = static_cast<std::int64_t>(leg.shortTurns);
  const auto longTurns = static_cast<std::int64_t>(leg.longTurns);
  p.turnTime += shortTurns * shortTurn + longTurns * longTurn;
  p.turns += leg.shortTurns + leg.longTurns;
  const nanoseconds fifo = ReceiveFifoTimeout(leg.rate);
  p.fifoTime += shortTurns * std::min(shortTurn, fifo) + longTurns * std::min(longTurn, fifo);
}

}  // namespace

nanoseconds LineTime(std::uint64_t bytes, std::uint32_t rate) {
  if (rate == 0) return nanoseconds::zero();
  return nanoseconds(static_cast<std::int64_t>(bytes * 10'000'000'000ull / rate));
}

nanoseconds LinkUpWindow(std::uint32_t rate) {
  return LineTime(static_cast<std::uint64_t>(kMatchBurstsPerRate) * kMatchBurstBytes - 2, rate);
}

nanoseconds ReceiveFifoTimeout(std::uint32_t rate) {
  return LineTime(4, rate);
}

TurnCosts TurnCostsFrom(const Turnaround& t) {
  const nanoseconds shortTurn = BeyondLine(t.oneByte, t.rate);
  return {shortTurn, BeyondLine(t.readBack, t.rate),
          t.linkOneByte.samples.empty() ? shortTurn : BeyondLine(t.linkOneByte, t.linkRate)};
}

UpdatePrediction PredictUpdate(const UpdateTraffic& traffic, const TurnCosts& costs) {
  UpdatePrediction p;
  p.linkRate = traffic.linkUp.rate;
  p.workingRate = traffic.working.rate;
  // The link-up has no long turns; were there any, they would cost as the working rate's.
  AddLeg(p, traffic.linkUp, costs.linkShortTurn, costs.longTurn);
  AddLeg(p, traffic.working, costs.shortTurn, costs.longTurn);
  p.pauseTime = traffic.pauses;
  p.costs = costs;
  return p;
}

std::optional<std::uint32_t> LinkUpRate(const std::vector<std::uint32_t>& passed) {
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
