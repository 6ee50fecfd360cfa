#pragma once

#include "serial/SerialDriver.h"

namespace selkin {

// A driver that passes every port operation on to another one unchanged. The
// decorators (pacing, tracing, counting, recording) derive from it and override
// only the operations they change, so a new port operation is written once here
// instead of once in each of them. Runs of bytes pass on as runs: a decorator
// that looks at every byte sent overrides WriteBytes as well as WriteByte.
class ForwardingSerialDriver : public SerialDriver {
 public:
  explicit ForwardingSerialDriver(SerialDriver& inner) : inner_(inner) {}

  PortHandle OpenPort(const char* portName, bool probe) override {
    return inner_.OpenPort(portName, probe);
  }
  void UseForUpdate(PortHandle port) override { inner_.UseForUpdate(port); }
  bool TuneAsForUpdate(PortHandle port) override { return inner_.TuneAsForUpdate(port); }
  bool SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) override {
    return inner_.SaveAndClearTimeouts(port, saved, savedOk);
  }
  int SetLineRate(PortHandle port, std::uint32_t rate) override {
    return inner_.SetLineRate(port, rate);
  }
  bool WriteByte(PortHandle port, std::uint8_t byte) override {
    return inner_.WriteByte(port, byte);
  }
  bool WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) override {
    return inner_.WriteBytes(port, bytes, count);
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
  bool IsRealSerialPort(PortHandle port) override { return inner_.IsRealSerialPort(port); }
  PortOpenFailure LastOpenFailure() const override { return inner_.LastOpenFailure(); }
  PortHolder LastOpenHolder() const override { return inner_.LastOpenHolder(); }
  bool PortWentAway(PortHandle port) override { return inner_.PortWentAway(port); }
  std::vector<PortReservation> ReservationsOf(const std::vector<std::string>& portNames) override {
    return inner_.ReservationsOf(portNames);
  }
  void WaitReadable(PortHandle port, std::chrono::milliseconds maxWait, const WakeSignal& wake,
                    std::uint32_t bytesWanted = 1) override {
    inner_.WaitReadable(port, maxWait, wake, bytesWanted);
  }

 protected:
  SerialDriver& Inner() const { return inner_; }

 private:
  SerialDriver& inner_;
};

}  // namespace selkin
