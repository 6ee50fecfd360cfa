#include "cli/terminal/SameTerminal.h"

#include <sys/stat.h>
#include <unistd.h>

namespace selkin {

bool OnSameTerminal(int fd, int otherFd) {
  if (isatty(fd) != 1 || isatty(otherFd) != 1) return false;
  struct stat a {};
  struct stat b {};
  if (fstat(fd, &a) != 0 || fstat(otherFd, &b) != 0) return false;
  // A terminal is a character device; its device number names it.
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

}  // namespace selkin
