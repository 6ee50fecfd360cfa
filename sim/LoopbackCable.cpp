#include "sim/LoopbackCable.h"

#include <algorithm>

#include "sim/RadioModel.h"

namespace selkin::sim {

LoopbackCable::LoopbackCable(const RadioOptions& options)
    : silent_(options.silent), garbledRates_(options.garbledRates) {}

std::optional<std::uint8_t> LoopbackCable::Carry(std::uint8_t byte, std::uint32_t rate) {
  ++received_;
  if (silent_) return std::nullopt;
  ++sent_;
  const bool garbles =
      std::find(garbledRates_.begin(), garbledRates_.end(), rate) != garbledRates_.end();
  // Edges smeared by a line too slow for the rate: some bytes, not all, arrive
  // wrong. Counted from the first byte at such a rate, so the same bytes go
  // wrong in every run.
  if (garbles && ++atGarbledRates_ % kGarbleEvery == 0) return Garbled(byte);
  return byte;
}

void LoopbackCable::BeginSession() {
  received_ = 0;
  sent_ = 0;
  atGarbledRates_ = 0;
}

}  // namespace selkin::sim
