#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "cli/cable/CableCheck.h"
#include "engine/UpdateTraffic.h"

namespace selkin {

// What one turn costs beyond the line time of its bytes: the adapter's
// latency, the system's hand-overs, a UART's receive FIFO. Short turns are
// answered in a byte or a few, long ones by a block read back; at the working
// rate, and the short ones also at the link-up's rate, where the boot
// program's echoes and the set-up's first answers come.
//
// Behind an adapter's latency timer a short turn costs the timer's period, or
// its own line time where that is longer, not the two added up: of its line
// time beyond a one-byte turn's, up to `timerHeadroom` (at the link-up's rate
// `linkTimerHeadroom`) passes within the period and costs nothing more. A
// fixed delay, or a port without a timer, has none.
struct TurnCosts {
  std::chrono::nanoseconds shortTurn{0};
  std::chrono::nanoseconds longTurn{0};
  std::chrono::nanoseconds linkShortTurn{0};
  std::chrono::nanoseconds timerHeadroom{0};
  std::chrono::nanoseconds linkTimerHeadroom{0};
};

// From the turns timed on the looped cable, where a byte crosses the line
// once: each median less its bytes' line time (never below zero). A block
// write's turn that costs at most half as much beyond its line time as a
// one-byte turn tells a timer: the difference is the headroom, which at the
// link-up's rate is less by its byte's longer line time (a timer's period is
// the same at every rate).
TurnCosts TurnCostsFrom(const Turnaround& turnaround);

// What the block write's turn cost beyond its line time (zero untimed).
std::chrono::nanoseconds BlockWriteBeyondLine(const Turnaround& turnaround);

// How long a 16550-type UART's receive FIFO holds received bytes that fall
// short of its trigger before it tells the driver: four character times.
std::chrono::nanoseconds ReceiveFifoTimeout(std::uint32_t rate);

// How late the radio's answer to the rate match at `rate` may come back,
// beyond its own line time, for the link-up to take it: the engine looks for
// it right after each burst and never waits, so the answer to the first zero
// byte must be in by the end of the last burst. Of the bursts' line time, one
// byte goes before the radio has seen a zero, and one is the answer itself.
std::chrono::nanoseconds LinkUpWindow(std::uint32_t rate);

// How long an update will take: every byte's line time at its rate, every
// turn's cost, the engine's pauses. A short turn costs `shortTurn` less what
// the headroom hides of its line time beyond a one-byte turn's (short turns
// not counted by their bytes, none); a long one `longTurn`, as timed in its
// own shape.
struct UpdatePrediction {
  std::uint32_t linkRate = 0;
  std::uint32_t workingRate = 0;
  std::uint64_t turns = 0;
  std::chrono::nanoseconds lineTime{0};
  std::chrono::nanoseconds turnTime{0};
  std::chrono::nanoseconds pauseTime{0};
  // Of turnTime, what a UART's receive FIFO above a trigger of 1 byte would
  // account for: every answer ends in fewer bytes than the trigger, which wait
  // its timeout (ReceiveFifoTimeout); each turn's share is bounded by what the
  // turn was measured to cost. Only meant for a port that has such a FIFO.
  std::chrono::nanoseconds fifoTime{0};
  // What one turn costs beyond its line time; the link-up's short one is also
  // how late the radio's answer to the rate match comes back.
  TurnCosts costs;
  std::chrono::nanoseconds Total() const { return lineTime + turnTime + pauseTime; }
  // Whether the link-up would take that answer at all (LinkUpWindow).
  bool LinksUp() const { return costs.linkShortTurn < LinkUpWindow(linkRate); }
};

UpdatePrediction PredictUpdate(const UpdateTraffic& traffic, const TurnCosts& costs);

// `bytes` at `rate`, 10 bits each.
std::chrono::nanoseconds LineTime(std::uint64_t bytes, std::uint32_t rate);

// The rate the link-up would match at: the first of the engine's match rates
// among `passed`; none when none of them passed.
std::optional<std::uint32_t> LinkUpRate(const std::vector<std::uint32_t>& passed);

// The prediction for the rates that passed the check: the link-up at the
// rate it would match, the rest at the fastest rate that passed, each with the
// turns timed at it, the usual programming unit and this build's firmware
// image. None without a rate the link-up matches or without a turnaround.
std::optional<UpdatePrediction> PredictFromCheck(const CableCheckResult& check);

}  // namespace selkin
