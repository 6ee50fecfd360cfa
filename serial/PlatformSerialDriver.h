#pragma once

#include "serial/SerialDriver.h"

namespace selkin {

// The process-wide driver for this platform's serial ports, with the default
// port-name mapping, its writes paced to the line (TransmitPacer). Only the
// port an update drives has pacing state, kept on the update's worker thread;
// probe handles have none, so discovery may share the driver from any thread.
SerialDriver& PlatformSerialDriver();

}  // namespace selkin
