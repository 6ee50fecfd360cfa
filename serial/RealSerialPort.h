#pragma once

#include "serial/SerialDriver.h"

namespace selkin {

// What a port turned out to be when it was opened.
enum class OpenedPort {
  kNotOpened,       // the open failed; the driver's LastOpenFailure says why
  kNotReal,         // a program is at the other end (a pseudo-terminal, the simulated radio)
  kRealSerialPort,  // a serial device, which may lead to a radio
};

// Opens `portName` through `driver` as discovery does (a probe handle: no byte
// is sent or read, and the line is left as it is), judges the handle it got
// (SerialDriver::IsRealSerialPort) and closes it again.
OpenedPort LookAtPort(SerialDriver& driver, const char* portName);

}  // namespace selkin
