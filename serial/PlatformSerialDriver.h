#pragma once

#include "serial/SerialDriver.h"

namespace selkin {

// The process-wide driver for this platform's serial ports, with the default
// port-name mapping. It keeps no per-port state, so every thread may share it.
SerialDriver& PlatformSerialDriver();

}  // namespace selkin
