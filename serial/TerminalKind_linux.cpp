#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "serial/TerminalKind.h"

namespace selkin {
namespace {

// The kernel's device numbers for pseudo-terminals: UNIX98 slaves (/dev/pts/N)
// have majors 136-143 and their masters 128-135; the legacy BSD ones have
// slaves on major 3 and masters on major 2. /dev/ptmx (5, 2) hands out masters.
bool IsSlaveNumber(dev_t device) {
  const unsigned int number = major(device);
  return (number >= 136 && number <= 143) || number == 3;
}

bool IsMasterNumber(dev_t device) {
  const unsigned int number = major(device);
  return (number >= 128 && number <= 135) || number == 2 || (number == 5 && minor(device) == 2);
}

}  // namespace

TerminalKind TerminalKindOf(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return TerminalKind::kOther;
  // Only a UNIX98 master has a pseudo-terminal number to give.
  unsigned int ptyNumber = 0;
  if (ioctl(fd, TIOCGPTN, &ptyNumber) == 0 || IsMasterNumber(info.st_rdev)) {
    return TerminalKind::kPseudoTerminalMaster;
  }
  // Opened through /dev/tty (or /dev/console) the descriptor's own number is
  // that of the redirection; the terminal behind it tells what it is.
  unsigned int behind = 0;
  const dev_t device =
      ioctl(fd, TIOCGDEV, &behind) == 0 ? static_cast<dev_t>(behind) : info.st_rdev;
  return IsSlaveNumber(device) ? TerminalKind::kPseudoTerminalSlave : TerminalKind::kOther;
}

}  // namespace selkin
