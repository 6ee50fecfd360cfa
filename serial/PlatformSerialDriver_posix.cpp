/*
 * Puts the POSIX driver at the bottom of the chain, moving the resolver in.
 */
#include <utility>

#include "serial/PlatformSerialDriver.h"
#include "serial/PosixSerialDriver.h"

namespace selkin {

std::unique_ptr<SerialDriver> MakeNativeSerialDriver(PortResolver resolver) {
  return std::make_unique<PosixSerialDriver>(std::move(resolver));
}

}  // namespace selkin
