#include "cli/TransmitPacer.h"

#include <thread>

namespace selkin {
namespace {

// A sleep wakes a little late; a byte written within this much of the previous
// byte's end continues the line's schedule instead of starting a new one, so
// those late wake-ups do not add up over a long frame.
constexpr std::chrono::microseconds kBackToBack{2000};

}  // namespace
PortHandle TransmitPacer::OpenPort(const char* portName, bool probe) {
  const PortHandle port = inner_.OpenPort(portName, probe);
  if (!probe && port != INVALID_HANDLE_VALUE) {
    rate_ = 0;  // unknown until the engine sets one
    lineFree_ = Clock::time_point{};
  }
  return port;
}

int TransmitPacer::SetLineRate(PortHandle port, std::uint32_t rate) {
  const int taken = inner_.SetLineRate(port, rate);
  if (taken != 0) rate_ = rate;
  return taken;
}

bool TransmitPacer::WriteByte(PortHandle port, std::uint8_t byte) {
  if (!inner_.WriteByte(port, byte)) return false;
  if (rate_ == 0) return true;
  const auto now = Clock::now();
  const auto start = now > lineFree_ + kBackToBack ? now : lineFree_;
  lineFree_ = start + std::chrono::nanoseconds(10'000'000'000ull / rate_);
  if (lineFree_ > now) std::this_thread::sleep_until(lineFree_);
  return true;
}

}  // namespace selkin
