#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <ostream>

#include "serial/SerialDriver.h"

namespace selkin {

// Passes every port operation on to another driver and writes one line per byte
// sent or received (and per open, rate change and close) to `out`, each with the
// time since the tracer was made. The engine knows nothing of it: it only sees
// a SerialDriver.
class TracingSerialDriver final : public SerialDriver {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  TracingSerialDriver(SerialDriver& inner, std::ostream& out,
                      Clock clock = &std::chrono::steady_clock::now);

  PortHandle OpenPort(const char* portName, bool probe) override;
  bool SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) override;
  int SetLineRate(PortHandle port, std::uint32_t rate) override;
  bool WriteByte(PortHandle port, std::uint8_t byte) override;
  bool BytesWaiting(PortHandle port, std::uint32_t& count) override;
  bool ReadByte(PortHandle port, std::uint8_t& byte) override;
  void RestoreTimeouts(PortHandle port, const CommTimeouts& saved) override;
  void ClosePort(PortHandle port) override;
  bool QueryLineSettings(PortHandle port) override;
  bool TryLineRate(PortHandle port, std::uint32_t rate) override;
  PortOpenFailure LastOpenFailure() const override { return inner_.LastOpenFailure(); }
  void WaitReadable(PortHandle port, std::chrono::milliseconds maxWait, const WakeSignal& wake,
                    std::uint32_t bytesWanted = 1) override;

 private:
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));

  SerialDriver& inner_;
  std::ostream& out_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;  // probes run on the main thread, the update on the worker
};

}  // namespace selkin
