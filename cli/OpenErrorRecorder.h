#pragma once

#include <atomic>

#include "serial/ForwardingSerialDriver.h"

namespace selkin {

// Passes every port operation on and keeps the errno of the last open that
// failed, so that "Failed to open serial port." can be followed by why (busy,
// not permitted, missing). The engine's failed open reaches the user only as a
// result code; the reason is read here, on the worker's own thread, where errno
// is still the driver's.
class OpenErrorRecorder final : public ForwardingSerialDriver {
 public:
  explicit OpenErrorRecorder(SerialDriver& inner) : ForwardingSerialDriver(inner) {}

  // errno of the last failed open; 0 when none failed or the driver set none.
  int LastOpenError() const { return lastOpenError_.load(); }

  PortHandle OpenPort(const char* portName, bool probe) override;

 private:
  std::atomic<int> lastOpenError_{0};
};

}  // namespace selkin
