#include "updatelog/TraceRingStream.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace selkin {

TraceRingStream::TraceRingStream(TraceRing& ring) : std::ostream(nullptr), buffer_(ring) {
  rdbuf(&buffer_);
}

void TraceRingStream::LineBuffer::Append(const char* text, std::size_t count) {
  while (count > 0) {
    const auto* end = static_cast<const char*>(std::memchr(text, '\n', count));
    const std::size_t piece = end != nullptr ? static_cast<std::size_t>(end - text) : count;
    if (end != nullptr && pendingLength_ == 0) {
      // A whole line in one write, as the tracer writes them: straight in.
      ring_.Push(std::string_view(text, piece));
    } else {
      // One more than a slot holds, so that the ring still sees the line as cut.
      const std::size_t room = pending_.size() - pendingLength_;
      const std::size_t taken = std::min(piece, room);
      std::memcpy(pending_.data() + pendingLength_, text, taken);
      pendingLength_ += taken;
      if (end != nullptr) {
        ring_.Push(std::string_view(pending_.data(), pendingLength_));
        pendingLength_ = 0;
      }
    }
    if (end == nullptr) return;
    text += piece + 1;
    count -= piece + 1;
  }
}

TraceRingStream::LineBuffer::int_type TraceRingStream::LineBuffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char c = traits_type::to_char_type(ch);
  Append(&c, 1);
  return ch;
}

std::streamsize TraceRingStream::LineBuffer::xsputn(const char* text, std::streamsize count) {
  if (count > 0) Append(text, static_cast<std::size_t>(count));
  return count;
}

}  // namespace selkin
