#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/RadioOptions.h"

namespace selkin::sim {

// The far end of a cable whose transmit and receive pins are joined, in place
// of the radio: what a tool sends comes back to it. It is what a cable check
// drives before the radio is opened. The timing (line pace, an adapter's
// latency) is the transport's; this says what comes back of each byte.
class LoopbackCable {
 public:
  explicit LoopbackCable(const RadioOptions& options);

  // What comes back of `byte`, sent at `rate`: the byte itself; at a rate
  // that garbles, every kGarbleEvery-th byte changed; nothing when silent.
  std::optional<std::uint8_t> Carry(std::uint8_t byte, std::uint32_t rate);

  // A new session: the counts start again.
  void BeginSession();
  std::uint64_t BytesReceived() const { return received_; }
  std::uint64_t BytesSent() const { return sent_; }

  static constexpr std::uint64_t kGarbleEvery = 4;

 private:
  const bool silent_;
  const std::vector<std::uint32_t> garbledRates_;
  std::uint64_t received_ = 0;
  std::uint64_t sent_ = 0;
  std::uint64_t atGarbledRates_ = 0;
};

}  // namespace selkin::sim
