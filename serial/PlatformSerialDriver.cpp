#include "serial/PlatformSerialDriver.h"

#include "serial/PosixSerialDriver.h"

namespace selkin {

SerialDriver& PlatformSerialDriver() {
  static PosixSerialDriver driver;
  return driver;
}

}  // namespace selkin
