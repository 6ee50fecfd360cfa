#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "serial/ForwardingSerialDriver.h"
#include "updatelog/UpdateRecorder.h"

namespace selkin {

// Passes every port operation on and feeds an update's log: one trace line per
// byte sent or received (and per open, rate change and close) into the
// recorder's ring, stamped with the time since this driver was made, and the
// last line rate the port took as the rate used. The lines read as
// selkin-flash --trace writes them. It runs on the worker for every byte of
// every update, so it formats by hand into a buffer on the stack and only
// copies into the ring: no allocation, no I/O, no lock but the ring's.
class LogFeedingDriver final : public ForwardingSerialDriver {
 public:
  using Clock = std::chrono::steady_clock::time_point (*)();

  LogFeedingDriver(SerialDriver& inner, UpdateRecorder& recorder,
                   Clock clock = &std::chrono::steady_clock::now);

  PortHandle OpenPort(const char* portName, bool probe) override;
  bool SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) override;
  int SetLineRate(PortHandle port, std::uint32_t rate) override;
  bool WriteByte(PortHandle port, std::uint8_t byte) override;
  bool WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) override;
  bool ReadByte(PortHandle port, std::uint8_t& byte) override;
  void RestoreTimeouts(PortHandle port, const CommTimeouts& saved) override;
  void ClosePort(PortHandle port) override;

 private:
  class Line;

  void Byte(const char* direction, std::uint8_t byte, bool ok);

  UpdateRecorder& recorder_;
  TraceRing& ring_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace selkin
