/*
 * Sends stream output to the descriptor with POSIX write; a single character from overflow takes
 * the same path as a block.
 */
#include "cli/terminal/DescriptorOutput.h"

#include <unistd.h>

#include <cerrno>

namespace selkin {

DescriptorOutputBuffer::int_type DescriptorOutputBuffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char byte = traits_type::to_char_type(ch);
  return xsputn(&byte, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize DescriptorOutputBuffer::xsputn(const char* bytes, std::streamsize count) {
  std::streamsize done = 0;
  while (done < count) {
    const ssize_t n = write(fd_, bytes + done, static_cast<std::size_t>(count - done));
    // Interrupted by a signal before any byte went out: the same rest is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

}  // namespace selkin
