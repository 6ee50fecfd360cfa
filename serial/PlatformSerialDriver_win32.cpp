/*
 * Puts the Win32 driver at the bottom of the chain, moving the resolver in.
 */
#include <utility>

#include "serial/PlatformSerialDriver.h"
#include "serial/Win32SerialDriver.h"

namespace selkin {

std::unique_ptr<SerialDriver> MakeNativeSerialDriver(PortResolver resolver) {
  return std::make_unique<Win32SerialDriver>(std::move(resolver));
}

}  // namespace selkin
