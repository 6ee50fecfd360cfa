/*
 * Counts text as written only once stdio has flushed it without error.
 */
#include "serial/StandardOutputText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace selkin {

bool WriteStandardOutput(std::string_view text, std::string& why) {
  // Cleared so that an earlier call's errno is not reported as the reason.
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                       std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  if (!written) why = errno != 0 ? std::strerror(errno) : "";
  return written;
}

}  // namespace selkin
