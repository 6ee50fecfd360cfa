#include <linux/serial.h>
#include <sys/ioctl.h>

#include "serial/LowLatency.h"

namespace selkin {

void RequestLowLatency(int fd) {
  serial_struct info{};
  if (ioctl(fd, TIOCGSERIAL, &info) == 0 &&
      (info.flags & static_cast<int>(ASYNC_LOW_LATENCY)) == 0) {
    info.flags |= static_cast<int>(ASYNC_LOW_LATENCY);
    [[maybe_unused]] int ignored = ioctl(fd, TIOCSSERIAL, &info);
  }
}

}  // namespace selkin
