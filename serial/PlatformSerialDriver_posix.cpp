#include "serial/PlatformSerialDriver.h"

#include "serial/PosixSerialDriver.h"
#include "serial/TransmitPacer.h"

namespace selkin {

SerialDriver& PlatformSerialDriver() {
  static PosixSerialDriver posix;
  static TransmitPacer paced(posix);
  return paced;
}

}  // namespace selkin
