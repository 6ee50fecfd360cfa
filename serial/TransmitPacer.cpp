#include "serial/TransmitPacer.h"

#include <thread>

namespace selkin {
namespace {

// A 16550-style transmit FIFO: a write waits once more than this many bytes
// are still to go, until half of them have gone, so long frames cost one sleep
// per eight bytes rather than one per byte.
constexpr std::uint64_t kFifoBytes = 16;
constexpr std::uint64_t kFifoRefill = 8;

}  // namespace

TransmitPacer::TransmitPacer(SerialDriver& inner)
    : TransmitPacer(inner, &Clock::now,
                    [](Clock::time_point t) { std::this_thread::sleep_until(t); }) {}

PortHandle TransmitPacer::OpenPort(const char* portName, bool probe) {
  const PortHandle port = Inner().OpenPort(portName, probe);
  if (!probe && port != INVALID_HANDLE_VALUE) {
    rate_ = 0;  // unknown until the engine sets one
    lineFree_ = Clock::time_point{};
  }
  return port;
}

int TransmitPacer::SetLineRate(PortHandle port, std::uint32_t rate) {
  // A new rate applies to bytes not yet sent; the old ones go at the old rate.
  WaitUntilSent();
  const int taken = Inner().SetLineRate(port, rate);
  if (taken != 0) rate_ = rate;
  return taken;
}

bool TransmitPacer::WriteByte(PortHandle port, std::uint8_t byte) {
  if (!Inner().WriteByte(port, byte)) return false;
  if (rate_ == 0) return true;
  const std::chrono::nanoseconds byteTime(10'000'000'000ull / rate_);
  const auto now = now_();
  lineFree_ = std::max(now, lineFree_) + byteTime;
  if (lineFree_ - now > byteTime * kFifoBytes) {
    sleepUntil_(lineFree_ - byteTime * kFifoRefill);
  }
  return true;
}

bool TransmitPacer::BytesWaiting(PortHandle port, std::uint32_t& count) {
  WaitUntilSent();
  return Inner().BytesWaiting(port, count);
}

void TransmitPacer::WaitUntilSent() const {
  if (now_() < lineFree_) sleepUntil_(lineFree_);
}

}  // namespace selkin
