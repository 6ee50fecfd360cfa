#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "serial/ForwardingSerialDriver.h"
#include "updatelog/UpdateRecorder.h"

namespace selkin {

// Passes every port operation on and feeds an update's log: one trace line per
// byte sent or received (and per open, rate change and close) into the
// recorder's ring, stamped with the time since this driver was made, and the
// last line rate the port took as the rate used. The lines read as
// selkin-flash --trace writes them (both are made by TraceLine). It runs on
// the worker for every byte of every update, so each line is put together in a
// buffer on the stack and only copied into the ring: no allocation, no I/O, no
// lock but the ring's.
class LogFeedingDriver final : public ForwardingSerialDriver {
 public:
  using Clock = std::chrono::steady_clock::time_point (*)();
  // How an open's line names the port the engine asks for by its COM name (the
  // device it leads to, as the command line's trace names it); without one the
  // name is shown as it was asked for. Called for opens only.
  using PortNamer = std::function<std::string(const char* portName)>;

  LogFeedingDriver(SerialDriver& inner, UpdateRecorder& recorder,
                   Clock clock = &std::chrono::steady_clock::now, PortNamer namer = {});

  PortHandle OpenPort(const char* portName, bool probe) override;
  bool SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) override;
  int SetLineRate(PortHandle port, std::uint32_t rate) override;
  bool WriteByte(PortHandle port, std::uint8_t byte) override;
  bool WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) override;
  bool ReadByte(PortHandle port, std::uint8_t& byte) override;
  void RestoreTimeouts(PortHandle port, const CommTimeouts& saved) override;
  void ClosePort(PortHandle port) override;

 private:
  std::chrono::steady_clock::duration SinceStart() const { return clock_() - start_; }

  UpdateRecorder& recorder_;
  TraceRing& ring_;
  Clock clock_;
  PortNamer namer_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace selkin
