#pragma once

#include <memory>

#include "serial/PortResolver.h"
#include "serial/SerialDriver.h"

namespace selkin {

// The driver chain every program drives a real port through: this platform's
// own driver (POSIX termios, or the Win32 communications API), with its writes
// paced to the line (TransmitPacer). `resolver` maps port names to devices.
// Only the port an update drives has pacing state, kept on the update's worker
// thread; probe handles have none, so discovery may share the chain from any
// thread.
std::shared_ptr<SerialDriver> MakePlatformSerialDriver(PortResolver resolver = DefaultPortDevice);

// The process-wide chain with the default port-name mapping.
SerialDriver& PlatformSerialDriver();

// This platform's own driver alone, unpaced (PosixSerialDriver or
// Win32SerialDriver); defined in the platform's source.
std::unique_ptr<SerialDriver> MakeNativeSerialDriver(PortResolver resolver);

}  // namespace selkin
