#pragma once

#include <atomic>
#include <cstdint>

#include "serial/SerialDriver.h"

namespace selkin {

// Passes every port operation on and adds up what crossed the line: bytes each
// way and their time on the wire, 10 bits (start, 8 data, stop) per byte at the
// rate in force when the byte went or was taken.
class LineTimeCounter final : public SerialDriver {
 public:
  explicit LineTimeCounter(SerialDriver& inner) : inner_(inner) {}

  std::uint64_t BytesSent() const { return sent_.load(); }
  std::uint64_t BytesReceived() const { return received_.load(); }
  // Seconds on the wire, both directions.
  double WireSeconds() const { return static_cast<double>(wireNanos_.load()) * 1e-9; }
  // Seconds on the wire of the bytes sent alone.
  double SentWireSeconds() const { return static_cast<double>(sentNanos_.load()) * 1e-9; }

  PortHandle OpenPort(const char* portName, bool probe) override {
    return inner_.OpenPort(portName, probe);
  }
  bool SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) override {
    return inner_.SaveAndClearTimeouts(port, saved, savedOk);
  }
  int SetLineRate(PortHandle port, std::uint32_t rate) override {
    const int taken = inner_.SetLineRate(port, rate);
    if (taken != 0) rate_.store(rate);
    return taken;
  }
  bool WriteByte(PortHandle port, std::uint8_t byte) override {
    const bool ok = inner_.WriteByte(port, byte);
    if (ok) sentNanos_.fetch_add(Count(sent_), std::memory_order_relaxed);
    return ok;
  }
  bool BytesWaiting(PortHandle port, std::uint32_t& count) override {
    return inner_.BytesWaiting(port, count);
  }
  bool ReadByte(PortHandle port, std::uint8_t& byte) override {
    const bool ok = inner_.ReadByte(port, byte);
    if (ok) Count(received_);
    return ok;
  }
  void RestoreTimeouts(PortHandle port, const CommTimeouts& saved) override {
    inner_.RestoreTimeouts(port, saved);
  }
  void ClosePort(PortHandle port) override { inner_.ClosePort(port); }
  bool QueryLineSettings(PortHandle port) override { return inner_.QueryLineSettings(port); }
  bool TryLineRate(PortHandle port, std::uint32_t rate) override {
    return inner_.TryLineRate(port, rate);
  }
  void WaitReadable(PortHandle port, std::chrono::milliseconds maxWait, const WakeSignal& wake,
                    std::uint32_t bytesWanted = 1) override {
    inner_.WaitReadable(port, maxWait, wake, bytesWanted);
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

  SerialDriver& inner_;
  std::atomic<std::uint32_t> rate_{0};
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<std::uint64_t> received_{0};
  std::atomic<std::uint64_t> wireNanos_{0};
  std::atomic<std::uint64_t> sentNanos_{0};
};

}  // namespace selkin
