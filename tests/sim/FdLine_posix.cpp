/*
 * Moves bytes over an already open descriptor for the scripted client and sets its line rate. Both
 * transfer loops carry on after partial results and wait in poll when the descriptor has no room
 * or no data. A short read is returned as it stands, so the caller judges it by length or content.
 */
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ScriptedClient.h"

namespace selkin::sim::test {
namespace {

using Clock = std::chrono::steady_clock;

speed_t SpeedFor(std::uint32_t rate) {
  switch (rate) {
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B0;
  }
}

}  // namespace

bool FdLine::Write(const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Bytes sent before a later failure stay sent, so false does not mean that nothing left.
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, 5000) <= 0) return false;
      continue;
    }
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

Bytes FdLine::Read(std::size_t count, std::chrono::milliseconds within) {
  Bytes got;
  const auto deadline = Clock::now() + within;
  while (got.size() < count) {
    std::uint8_t buffer[512];
    // Reading comes before the deadline check, so a wait of zero still collects what is already
    // there.
    const ssize_t n = read(fd_, buffer, std::min(sizeof buffer, count - got.size()));
    if (n > 0) {
      got.insert(got.end(), buffer, buffer + n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    // Rounded up: 0.3 ms left becomes a 1 ms poll, not a busy loop with a zero timeout.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
  }
  return got;
}

bool FdLine::SetRate(std::uint32_t rate) {
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return false;
  cfsetispeed(&t, SpeedFor(rate));
  cfsetospeed(&t, SpeedFor(rate));
  return tcsetattr(fd_, TCSANOW, &t) == 0;
}

}  // namespace selkin::sim::test
