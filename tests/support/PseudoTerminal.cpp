/*
 * Opens a pseudo-terminal pair and works its master side, while the code under test opens the
 * slave by its path. Writes go on until all bytes are out or throw; reads give up after a quiet
 * spell and return what they have.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace selkin::test {

namespace {
constexpr int kQuietLimitMs = 5000;
}

PseudoTerminal::PseudoTerminal() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128];
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
      ptsname_r(master_, name, sizeof name) != 0) {
    // The reason is taken before close can overwrite errno. The close is needed because the
    // destructor does not run when a constructor throws.
    const std::string why = std::strerror(errno);
    if (master_ >= 0) close(master_);
    throw std::runtime_error("pseudo-terminal: " + why);
  }
  slavePath_ = name;
}

PseudoTerminal::~PseudoTerminal() {
  CloseMaster();
}

void PseudoTerminal::Write(const std::vector<std::uint8_t>& bytes) const {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("pseudo-terminal write failed");
    done += static_cast<std::size_t>(n);
  }
}

std::vector<std::uint8_t> PseudoTerminal::Read(std::size_t count) const {
  std::vector<std::uint8_t> got;
  while (got.size() < count) {
    pollfd p{master_, POLLIN, 0};
    // The limit starts afresh with each chunk, so a slow but steady sender is not cut off.
    const int r = poll(&p, 1, kQuietLimitMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    std::uint8_t buf[256];
    // Never asks for more than is still wanted, so surplus bytes stay for the next Read.
    const std::size_t want = std::min(sizeof buf, count - got.size());
    const ssize_t n = read(master_, buf, want);
    if (n <= 0) break;
    got.insert(got.end(), buf, buf + n);
  }
  return got;
}

void PseudoTerminal::CloseMaster() {
  if (master_ >= 0) close(master_);
  // Makes a second call harmless, such as the destructor's after a test has hung up early.
  master_ = -1;
}

}  // namespace selkin::test
