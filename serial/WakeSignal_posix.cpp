#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "serial/WakeSignal.h"

namespace selkin {

namespace {

int Fd(std::intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

WakeSignal::WakeSignal() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    // Without it no wait can be cut short; nothing sensible can go on.
    std::perror("selkin: pipe2");
    std::abort();
  }
  waitable_ = fds[0];
  notifier_ = fds[1];
}

WakeSignal::~WakeSignal() {
  close(Fd(waitable_));
  close(Fd(notifier_));
}

void WakeSignal::Notify() const {
  const char one = 1;
  int saved = errno;  // may run inside a signal handler
  // A full pipe already reads as raised, so EAGAIN is success.
  [[maybe_unused]] ssize_t n = write(Fd(notifier_), &one, 1);
  // After the write: a Clear() that finds this set drains what was written.
  raised_.store(true);
  errno = saved;
}

void WakeSignal::Clear() const {
  if (!raised_.exchange(false)) return;
  char sink[64];
  while (read(Fd(waitable_), sink, sizeof sink) > 0) {
  }
}

bool WakeSignal::Wait(std::chrono::nanoseconds maxWait) const {
  const std::chrono::nanoseconds wait = std::max(maxWait, std::chrono::nanoseconds::zero());
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
  pollfd p{Fd(waitable_), POLLIN, 0};
  // EINTR just returns: callers look again at what they wait for.
  return ppoll(&p, 1, &ts, nullptr) > 0 && (p.revents & POLLIN) != 0;
}

int WaitForEither(const WakeSignal& first, const WakeSignal& second,
                  std::optional<std::chrono::milliseconds> maxWait) {
  pollfd fds[2] = {{Fd(first.NativeHandle()), POLLIN, 0}, {Fd(second.NativeHandle()), POLLIN, 0}};
  int timeout = -1;
  if (maxWait) {
    timeout =
        static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(maxWait->count(), 0, INT_MAX));
  }
  if (poll(fds, 2, timeout) <= 0) return -1;
  if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) return 0;
  if ((fds[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0) return 1;
  return -1;
}

}  // namespace selkin
