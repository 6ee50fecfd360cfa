#include "sim/AdapterLatencyTimer.h"

namespace selkin::sim {

void AdapterLatencyTimer::Start(Clock::time_point now) {
  started_ = true;
  lastPacket_ = now;
  held_ = 0;
}

AdapterLatencyTimer::Release AdapterLatencyTimer::Arrive(Clock::time_point arrival) {
  if (latency_ <= Clock::duration::zero()) return {arrival, 0};
  if (!started_) Start(arrival);
  // The time-out the held bytes waited for has come and gone with them.
  if (held_ > 0 && heldUntil_ <= arrival) {
    lastPacket_ = heldUntil_;
    held_ = 0;
  }
  if (held_ == 0) {
    // Idle since the last packet, the timer ran out every `latency_`; this
    // byte waits for the first time-out after it comes (a byte that comes
    // just as one runs out misses it).
    const auto timeouts = (arrival - lastPacket_) / latency_ + 1;
    heldUntil_ = lastPacket_ + timeouts * latency_;
    lastPacket_ = heldUntil_ - latency_;
  }
  if (++held_ == kPacketBytes) {
    const std::size_t earlier = held_ - 1;
    held_ = 0;
    lastPacket_ = arrival;
    return {arrival, earlier};
  }
  return {heldUntil_, 0};
}

}  // namespace selkin::sim
