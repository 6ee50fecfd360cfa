#pragma once

#include <atomic>

#include "serial/ForwardingSerialDriver.h"

namespace selkin {

// The driver a window's engine is given: it passes every port operation on to
// the window's driver, and while an update is being logged, to that update's
// LogFeedingDriver instead, which takes its trace and passes each operation on
// to the same driver unchanged. So what reaches the port is the same either
// way.
//
// The route changes on the window's thread only while no update runs: before
// the engine starts its worker, and once its completion message has come,
// after the worker's last port operation.
class LogTapDriver final : public ForwardingSerialDriver {
 public:
  explicit LogTapDriver(SerialDriver& inner) : ForwardingSerialDriver(inner) {}

  // Where the operations go from now on; null for the window's driver itself.
  void Route(SerialDriver* feeder) { feeder_.store(feeder, std::memory_order_release); }

  PortHandle OpenPort(const char* portName, bool probe) override;
  bool SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) override;
  int SetLineRate(PortHandle port, std::uint32_t rate) override;
  bool WriteByte(PortHandle port, std::uint8_t byte) override;
  bool WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) override;
  bool BytesWaiting(PortHandle port, std::uint32_t& count) override;
  bool ReadByte(PortHandle port, std::uint8_t& byte) override;
  void RestoreTimeouts(PortHandle port, const CommTimeouts& saved) override;
  void ClosePort(PortHandle port) override;
  bool QueryLineSettings(PortHandle port) override;
  bool TryLineRate(PortHandle port, std::uint32_t rate) override;
  bool IsRealSerialPort(PortHandle port) override;
  PortOpenFailure LastOpenFailure() const override;
  void WaitReadable(PortHandle port, std::chrono::milliseconds maxWait, const WakeSignal& wake,
                    std::uint32_t bytesWanted = 1) override;

 private:
  SerialDriver& Target() const {
    SerialDriver* feeder = feeder_.load(std::memory_order_acquire);
    return feeder != nullptr ? *feeder : Inner();
  }

  std::atomic<SerialDriver*> feeder_{nullptr};
};

}  // namespace selkin
