#include "serial/TransmitPacer.h"

#include <algorithm>

#include "serial/LineSleep.h"

namespace selkin {
namespace {

// A 16550-style transmit FIFO: a write waits once more than this many bytes
// are still to go, until half of them have gone, so long frames cost one sleep
// per eight bytes rather than one per byte.
constexpr std::uint64_t kFifoBytes = 16;
constexpr std::uint64_t kFifoRefill = 8;

}  // namespace

TransmitPacer::TransmitPacer(SerialDriver& inner)
    : TransmitPacer(inner, &Clock::now, &LineSleepUntil, LineSleepGranularity()) {}

PortHandle TransmitPacer::OpenPort(const char* portName, bool probe) {
  const PortHandle port = inner_.OpenPort(portName, probe);
  if (!probe && port != INVALID_HANDLE_VALUE) {
    rate_ = 0;  // unknown until the engine sets one
    lineFree_ = Clock::time_point{};
  }
  return port;
}

int TransmitPacer::SetLineRate(PortHandle port, std::uint32_t rate) {
  // A new rate applies to bytes not yet sent; the old ones go at the old rate.
  WaitUntilSent();
  const int taken = inner_.SetLineRate(port, rate);
  if (taken != 0) rate_ = rate;
  return taken;
}

bool TransmitPacer::WriteByte(PortHandle port, std::uint8_t byte) {
  if (!inner_.WriteByte(port, byte)) return false;
  if (rate_ == 0) return true;
  const std::chrono::nanoseconds byteTime(10'000'000'000ull / rate_);
  const auto now = now_();
  lineFree_ = std::max(now, lineFree_) + byteTime;
  const auto ahead = std::max<std::chrono::nanoseconds>(byteTime * kFifoBytes, 2 * granularity_);
  if (lineFree_ - now > ahead) {
    sleepUntil_(lineFree_ -
                std::max<std::chrono::nanoseconds>(byteTime * kFifoRefill, granularity_));
  }
  return true;
}

bool TransmitPacer::BytesWaiting(PortHandle port, std::uint32_t& count) {
  WaitUntilSent();
  return inner_.BytesWaiting(port, count);
}

void TransmitPacer::WaitUntilSent() const {
  if (lineFree_ - now_() > granularity_) sleepUntil_(lineFree_);
}

}  // namespace selkin
