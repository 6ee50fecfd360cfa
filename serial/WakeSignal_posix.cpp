#include "serial/WakeSignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace selkin {

WakeSignal::WakeSignal() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    // Without it no wait can be cut short; nothing sensible can go on.
    std::perror("selkin: pipe2");
    std::abort();
  }
  readFd_ = fds[0];
  writeFd_ = fds[1];
}

WakeSignal::~WakeSignal() {
  close(readFd_);
  close(writeFd_);
}

void WakeSignal::Notify() const {
  const char one = 1;
  int saved = errno;  // may run inside a signal handler
  // A full pipe already reads as raised, so EAGAIN is success.
  [[maybe_unused]] ssize_t n = write(writeFd_, &one, 1);
  errno = saved;
}

void WakeSignal::Clear() const {
  char sink[64];
  while (read(readFd_, sink, sizeof sink) > 0) {
  }
}

}  // namespace selkin
