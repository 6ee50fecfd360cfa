#pragma once

#include <functional>
#include <string>

#include "serial/ForwardingSerialDriver.h"

namespace selkin {

// Passes every port operation on. After the update's own open, which asks the
// port for low latency, looks at the latency timer of the USB adapter behind
// it: while the timer is above 1 ms every answer of the radio waits for it
// (about 5,000 answers per update, so 16 ms costs some 80 seconds).
// Then `note` is called once, from the thread that opened the port, with what
// that costs and how to lower the timer.
class AdapterLatencyNote final : public ForwardingSerialDriver {
 public:
  using NoteFunction = std::function<void(const std::string&)>;

  // `device` is the path the update's port name stands for; `sysfsRoot` is
  // where sysfs is mounted (replaceable for tests).
  AdapterLatencyNote(SerialDriver& inner, std::string device, NoteFunction note,
                     std::string sysfsRoot = "/sys");

  PortHandle OpenPort(const char* portName, bool probe) override;

 private:
  const std::string device_;
  const NoteFunction note_;
  const std::string sysfsRoot_;
  bool noted_ = false;  // the opening thread only
};

// The note for a latency timer of `ms` milliseconds, set in `file`.
std::string AdapterLatencyText(int ms, const std::string& file);

}  // namespace selkin
