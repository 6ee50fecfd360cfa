#pragma once

#include <atomic>
#include <cstdint>

#include "serial/ForwardingSerialDriver.h"

namespace selkin {

// Counts the bytes an update sends and receives on its port, for the record
// of a run; everything passes on unchanged. The engine's worker counts; any
// thread may read.
class ByteCountingDriver final : public ForwardingSerialDriver {
 public:
  using ForwardingSerialDriver::ForwardingSerialDriver;

  bool WriteByte(PortHandle port, std::uint8_t byte) override {
    const bool taken = Inner().WriteByte(port, byte);
    if (taken) sent_.fetch_add(1, std::memory_order_relaxed);
    return taken;
  }
  bool WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) override {
    // A run cut short is not told apart byte by byte; it counts as not sent.
    const bool taken = Inner().WriteBytes(port, bytes, count);
    if (taken) sent_.fetch_add(count, std::memory_order_relaxed);
    return taken;
  }
  bool ReadByte(PortHandle port, std::uint8_t& byte) override {
    const bool read = Inner().ReadByte(port, byte);
    if (read) received_.fetch_add(1, std::memory_order_relaxed);
    return read;
  }

  std::uint64_t BytesSent() const { return sent_.load(std::memory_order_relaxed); }
  std::uint64_t BytesReceived() const { return received_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<std::uint64_t> received_{0};
};

}  // namespace selkin
