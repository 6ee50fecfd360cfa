#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "serial/RealSerialPort.h"

namespace selkin {
namespace {

// The kernel's device numbers for the slave side of a pseudo-terminal: the
// UNIX98 ones (/dev/pts/N, majors 136-143) and the legacy BSD ones (major 3).
bool IsPseudoTerminalSlave(dev_t device) {
  const unsigned int number = major(device);
  return (number >= 136 && number <= 143) || number == 3;
}

}  // namespace

bool IsRealSerialPort(const std::string& devicePath) {
  struct stat info {};
  if (devicePath.empty() || stat(devicePath.c_str(), &info) != 0) return true;
  return !(S_ISCHR(info.st_mode) && IsPseudoTerminalSlave(info.st_rdev));
}

}  // namespace selkin
