#include "guard/InstanceGuard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace selkin {

InstanceGuard::InstanceGuard(std::string name) : name_(std::move(name)) {}

InstanceGuard::~InstanceGuard() {
  Release();
}

std::string InstanceGuard::LockFilePath(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    return std::string(runtime) + "/" + name + ".lock";
  }
  return "/tmp/" + name + "-" + std::to_string(geteuid()) + ".lock";
}

InstanceGuard::State InstanceGuard::Acquire() {
  if (IsHeld()) return State::Held;

  const std::string path = LockFilePath(name_);
  int fd;
  do {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return State::Unavailable;

  // In a shared folder someone else may have made the file first.
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    close(fd);
    return State::Unavailable;
  }

  int rc;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
  }
  held_ = fd;
  return State::Held;
}

void InstanceGuard::Release() {
  if (!IsHeld()) return;
  // Closing the only descriptor drops the lock.
  close(static_cast<int>(held_));
  held_ = kNotHeld;
}

}  // namespace selkin
