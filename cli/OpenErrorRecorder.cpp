/*
 * Clears errno before each open, so a failure never reports a value left by earlier calls.
 */
#include "cli/OpenErrorRecorder.h"

#include <cerrno>

namespace selkin {

PortHandle OpenErrorRecorder::OpenPort(const char* portName, bool probe) {
  errno = 0;
  const PortHandle port = Inner().OpenPort(portName, probe);
  lastOpenError_.store(port == INVALID_HANDLE_VALUE ? errno : 0);
  return port;
}

}  // namespace selkin
