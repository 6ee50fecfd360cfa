#pragma once

#include <atomic>

#include "serial/SerialDriver.h"

namespace selkin {

// Passes every port operation on and keeps the errno of the last open that
// failed, so that "Failed to open serial port." can be followed by why (busy,
// not permitted, missing). The engine's failed open reaches the user only as a
// result code; the reason is read here, on the worker's own thread, where errno
// is still the driver's.
class OpenErrorRecorder final : public SerialDriver {
 public:
  explicit OpenErrorRecorder(SerialDriver& inner) : inner_(inner) {}

  // errno of the last failed open; 0 when none failed or the driver set none.
  int LastOpenError() const { return lastOpenError_.load(); }

  PortHandle OpenPort(const char* portName, bool probe) override;
  bool SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) override {
    return inner_.SaveAndClearTimeouts(port, saved, savedOk);
  }
  int SetLineRate(PortHandle port, std::uint32_t rate) override {
    return inner_.SetLineRate(port, rate);
  }
  bool WriteByte(PortHandle port, std::uint8_t byte) override {
    return inner_.WriteByte(port, byte);
  }
  bool BytesWaiting(PortHandle port, std::uint32_t& count) override {
    return inner_.BytesWaiting(port, count);
  }
  bool ReadByte(PortHandle port, std::uint8_t& byte) override {
    return inner_.ReadByte(port, byte);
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
  SerialDriver& inner_;
  std::atomic<int> lastOpenError_{0};
};

}  // namespace selkin
