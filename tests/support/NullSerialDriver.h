#pragma once

#include <chrono>
#include <cstdint>

#include "serial/SerialDriver.h"

namespace selkin::test {

// A driver with no port behind it: every open fails and every other call fails
// or does nothing. A double derives from it and overrides only the calls its
// tests make.
class NullSerialDriver : public SerialDriver {
 public:
  PortHandle OpenPort(const char*, bool) override { return INVALID_HANDLE_VALUE; }
  bool SaveAndClearTimeouts(PortHandle, CommTimeouts&, bool& savedOk) override {
    savedOk = false;
    return false;
  }
  int SetLineRate(PortHandle, std::uint32_t) override { return 0; }
  bool WriteByte(PortHandle, std::uint8_t) override { return false; }
  bool BytesWaiting(PortHandle, std::uint32_t&) override { return false; }
  bool ReadByte(PortHandle, std::uint8_t&) override { return false; }
  void RestoreTimeouts(PortHandle, const CommTimeouts&) override {}
  void ClosePort(PortHandle) override {}
  bool QueryLineSettings(PortHandle) override { return false; }
  bool TryLineRate(PortHandle, std::uint32_t) override { return false; }
  void WaitReadable(PortHandle, std::chrono::milliseconds, const WakeSignal&,
                    std::uint32_t) override {}
};

}  // namespace selkin::test
