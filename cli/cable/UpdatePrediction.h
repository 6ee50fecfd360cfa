#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "cli/cable/CableCheck.h"
#include "engine/UpdateTraffic.h"

namespace selkin {

// What one turn costs beyond the line time of its bytes: the adapter's
// latency, the system's hand-overs. Short turns are answered in a byte or a
// few, long ones by a block read back.
struct TurnCosts {
  std::chrono::nanoseconds shortTurn{0};
  std::chrono::nanoseconds longTurn{0};
};

// From the turns timed on the looped cable, where a byte crosses the line
// once: each median less its bytes' line time (never below zero).
TurnCosts TurnCostsFrom(const Turnaround& turnaround);

// How long an update will take: every byte's line time at its rate, every
// turn's cost, the engine's pauses.
struct UpdatePrediction {
  std::uint32_t linkRate = 0;
  std::uint32_t workingRate = 0;
  std::uint64_t turns = 0;
  std::chrono::nanoseconds lineTime{0};
  std::chrono::nanoseconds turnTime{0};
  std::chrono::nanoseconds pauseTime{0};
  std::chrono::nanoseconds Total() const { return lineTime + turnTime + pauseTime; }
};

UpdatePrediction PredictUpdate(const UpdateTraffic& traffic, const TurnCosts& costs);

// `bytes` at `rate`, 10 bits each.
std::chrono::nanoseconds LineTime(std::uint64_t bytes, std::uint32_t rate);

// The rate the link-up would match at: the first of the engine's match rates
// among `passed`; none when none of them passed.
std::optional<std::uint32_t> LinkUpRate(const std::vector<std::uint32_t>& passed);

// The prediction for the rates that passed the check: the link-up at the
// rate it would match, the rest at the fastest rate that passed, the usual
// programming unit and this build's firmware image. None without a rate the
// link-up matches or without a turnaround.
std::optional<UpdatePrediction> PredictFromCheck(const CableCheckResult& check);

}  // namespace selkin
