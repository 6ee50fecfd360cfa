#pragma once

#include <atomic>
#include <cstdint>

#include "serial/ForwardingSerialDriver.h"

namespace selkin {

// Passes every port operation on and adds up what crossed the line: bytes each
// way and their time on the wire, 10 bits (start, 8 data, stop) per byte at the
// rate in force when the byte went or was taken.
class LineTimeCounter final : public ForwardingSerialDriver {
 public:
  explicit LineTimeCounter(SerialDriver& inner) : ForwardingSerialDriver(inner) {}

  std::uint64_t BytesSent() const { return sent_.load(); }
  std::uint64_t BytesReceived() const { return received_.load(); }
  // Seconds on the wire, both directions.
  double WireSeconds() const { return static_cast<double>(wireNanos_.load()) * 1e-9; }
  // Seconds on the wire of the bytes sent alone.
  double SentWireSeconds() const { return static_cast<double>(sentNanos_.load()) * 1e-9; }

  int SetLineRate(PortHandle port, std::uint32_t rate) override {
    const int taken = Inner().SetLineRate(port, rate);
    if (taken != 0) rate_.store(rate);
    return taken;
  }
  bool WriteByte(PortHandle port, std::uint8_t byte) override {
    const bool ok = Inner().WriteByte(port, byte);
    if (ok) sentNanos_.fetch_add(Count(sent_), std::memory_order_relaxed);
    return ok;
  }
  bool WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) override {
    const bool ok = Inner().WriteBytes(port, bytes, count);
    for (std::size_t i = 0; ok && i < count; ++i) {
      sentNanos_.fetch_add(Count(sent_), std::memory_order_relaxed);
    }
    return ok;
  }
  bool ReadByte(PortHandle port, std::uint8_t& byte) override {
    const bool ok = Inner().ReadByte(port, byte);
    if (ok) Count(received_);
    return ok;
  }

 private:
  // Returns the byte's time on the wire in nanoseconds.
  std::uint64_t Count(std::atomic<std::uint64_t>& bytes) {
    bytes.fetch_add(1, std::memory_order_relaxed);
    const std::uint32_t rate = rate_.load(std::memory_order_relaxed);
    const std::uint64_t nanos = rate != 0 ? 10'000'000'000ull / rate : 0;
    wireNanos_.fetch_add(nanos, std::memory_order_relaxed);
    return nanos;
  }

  std::atomic<std::uint32_t> rate_{0};
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<std::uint64_t> received_{0};
  std::atomic<std::uint64_t> wireNanos_{0};
  std::atomic<std::uint64_t> sentNanos_{0};
};

}  // namespace selkin
