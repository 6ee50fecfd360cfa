#pragma once

#include <ostream>
#include <streambuf>

namespace selkin {

// A stream buffer that hands every write straight to a file descriptor and
// keeps nothing back. The update's standard output goes through it, not
// through stdio: a stdio buffer holding progress for an output that is stopped
// would be flushed, and block, when the process exits. A failed write leaves
// errno as the system set it.
class DescriptorOutputBuffer final : public std::streambuf {
 public:
  explicit DescriptorOutputBuffer(int fd) : fd_(fd) {}

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;

 private:
  const int fd_;
};

class DescriptorOutputStream final : public std::ostream {
 public:
  explicit DescriptorOutputStream(int fd) : std::ostream(&buffer_), buffer_(fd) {}

 private:
  DescriptorOutputBuffer buffer_;
};

}  // namespace selkin
