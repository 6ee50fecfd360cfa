#pragma once

#include <chrono>
#include <cstddef>

namespace selkin::sim {

// How a USB serial adapter of the FTDI kind passes on what it receives from
// the line: the bytes wait in its buffer and go to the computer in one packet
// when its latency timer runs out, or at once when they fill a packet
// (62 bytes: a 64-byte USB packet less its two status bytes). The timer counts
// from the last packet the adapter sent, and runs out every `latency` while
// the line is idle too (it then sends the status bytes alone), so a byte
// waits from nothing to the whole latency, the time-out that follows its
// arrival. A tool that answers each packet at once, as the engine does,
// meets the timer's next time-out a full latency after the last: each
// request/answer turn then takes the latency or its own line time, whichever
// is longer, not the two added up.
//
// The radio's replies and a looped cable's echoes both reach the tool through
// it, so `--latency` means the same for both. Times given to it never go back.
class AdapterLatencyTimer {
 public:
  using Clock = std::chrono::steady_clock;

  // The line's bytes one packet to the computer carries.
  static constexpr std::size_t kPacketBytes = 62;

  // 0: every byte goes on the moment it arrives.
  explicit AdapterLatencyTimer(Clock::duration latency) : latency_(latency) {}

  // The adapter is opened at `now`: nothing held, its timer counting from then.
  void Start(Clock::time_point now);

  // When the byte that came in from the line at `arrival` reaches the
  // computer, and how many of the bytes that arrived before it go in the same
  // packet at that moment: a packet that the byte fills leaves at once,
  // earlier than the time-out those bytes were told they would wait for.
  struct Release {
    Clock::time_point at;
    std::size_t earlierAlso = 0;
  };
  Release Arrive(Clock::time_point arrival);

 private:
  const Clock::duration latency_;
  bool started_ = false;
  Clock::time_point lastPacket_{};  // when the timer last started counting
  std::size_t held_ = 0;            // bytes waiting for the time-out at heldUntil_
  Clock::time_point heldUntil_{};
};

}  // namespace selkin::sim
