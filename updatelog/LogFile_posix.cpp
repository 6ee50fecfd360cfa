/*
 * Makes private folders and writes a log through a bare file descriptor. One of the two open calls
 * puts the descriptor in handle_, Write loops on it until the text is out, and Close syncs and
 * gives it back; the destructor closes what Close has not taken. Failures leave the system's words
 * in `error`, but a taken name only gives kExists.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "updatelog/LogFile.h"

namespace selkin {

namespace fs = std::filesystem;

namespace {

std::string Reason(int error) {
  return std::error_code(error, std::generic_category()).message();
}

}  // namespace

bool CreatePrivateFolders(const fs::path& folder, std::string& error) {
  fs::path partial;
  for (const fs::path& part : folder) {
    partial /= part;
    // An absolute path yields its root as the first part: /var/log gives "/", "/var" and
    // "/var/log", and mkdir starts at the second.
    if (part == partial.root_path()) continue;
    if (mkdir(partial.c_str(), 0700) == 0) continue;
    // Copied at once, since stat may overwrite errno and mkdir's own reason is the one to report.
    const int failure = errno;
    struct stat status {};
    // EEXIST also comes for a plain file. stat follows links, so a link to a folder passes as a
    // folder.
    if (failure == EEXIST && stat(partial.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode)) continue;
      error = partial.string() + " is not a folder";
      return false;
    }
    error = partial.string() + ": " + Reason(failure);
    return false;
  }
  return true;
}

LogFile::~LogFile() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

LogFile::Created LogFile::CreateNew(const fs::path& path, std::string& error) {
  // O_EXCL makes the check and the creation one step, so two programs cannot both get the same
  // name.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return Created::kExists;
    error = Reason(errno);
    return Created::kFailed;
  }
  handle_ = fd;
  return Created::kYes;
}

bool LogFile::OpenNamed(const fs::path& path, std::string& error) {
  // O_NONBLOCK makes a FIFO without a reader fail with ENXIO here instead of blocking the open.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    error = errno == ENXIO ? "nothing reads from it" : Reason(errno);
    return false;
  }
  handle_ = fd;
  // Written as any file: a pipe with a reader that is slow may make the writer
  // wait, never the update.
  const int flags = fcntl(fd, F_GETFL);
  // On failure the descriptor stays in handle_, and the destructor or Close still closes it.
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = Reason(errno);
    return false;
  }
  return true;
}

bool LogFile::Write(std::string_view text, std::string& error) {
  const int fd = static_cast<int>(handle_);
  while (!text.empty()) {
    // write may take only part of the text; the rest goes round again.
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? Reason(errno) : "nothing was written";
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool LogFile::Close(std::string& error) {
  if (handle_ < 0) return true;
  const int fd = static_cast<int>(handle_);
  // Cleared before the close, so that neither a second Close nor the destructor closes a number
  // the system may have given to another file.
  handle_ = -1;
  bool ok = true;
  struct stat status {};
  // Only regular files are synced: fsync on a pipe or a terminal fails, and that would be reported
  // as a lost log.
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && fsync(fd) != 0) {
    error = Reason(errno);
    ok = false;
  }
  // The descriptor is gone whatever close says; EINTR is not retried.
  if (close(fd) != 0 && ok && errno != EINTR) {
    error = Reason(errno);
    ok = false;
  }
  return ok;
}

}  // namespace selkin
