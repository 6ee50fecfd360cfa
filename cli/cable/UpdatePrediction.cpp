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

void AddLeg(UpdatePrediction& p, const RateLeg& leg, const TurnCosts& costs) {
  p.lineTime += LineTime(leg.bytesOut + leg.bytesIn, leg.rate);
  p.turnTime += static_cast<std::int64_t>(leg.shortTurns) * costs.shortTurn +
                static_cast<std::int64_t>(leg.longTurns) * costs.longTurn;
  p.turns += leg.shortTurns + leg.longTurns;
}

}  // namespace

nanoseconds LineTime(std::uint64_t bytes, std::uint32_t rate) {
  if (rate == 0) return nanoseconds::zero();
  return nanoseconds(static_cast<std::int64_t>(bytes * 10'000'000'000ull / rate));
}

nanoseconds LinkUpWindow(std::uint32_t rate) {
  return LineTime(static_cast<std::uint64_t>(kMatchBurstsPerRate) * kMatchBurstBytes - 2, rate);
}

TurnCosts TurnCostsFrom(const Turnaround& t) {
  return {BeyondLine(t.oneByte, t.rate), BeyondLine(t.readBack, t.rate)};
}

UpdatePrediction PredictUpdate(const UpdateTraffic& traffic, const TurnCosts& costs) {
  UpdatePrediction p;
  p.linkRate = traffic.linkUp.rate;
  p.workingRate = traffic.working.rate;
  AddLeg(p, traffic.linkUp, costs);
  AddLeg(p, traffic.working, costs);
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
      check.turnaround->readBack.samples.empty()) {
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
