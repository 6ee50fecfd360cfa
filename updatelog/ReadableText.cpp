/*
 * Copies text for a log line, keeping printable UTF-8 and escaping the rest byte by byte.
 * PrintableSequence decodes and judges one sequence at a time, and its length tells ReadableText
 * how far to move on.
 */
#include "updatelog/ReadableText.h"

#include <cstdint>

namespace selkin {
namespace {

void Escape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// The length of the valid UTF-8 sequence at `at` that is no control character
// (C0, DEL, C1); 0 when there is none.
std::size_t PrintableSequence(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  std::uint32_t least = 0;
  // C0 and C1 could only start overlong forms, and F5 and above lie beyond Unicode, so they fall
  // through to 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
    // `least` is the smallest code that needs this length. E0 80 AF decodes to 0x2F, below 0x800,
    // and is refused as overlong.
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
    least = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (text.size() - at < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each further byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
    code = (code << 6) | (next & 0x3Fu);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code >= 0x80 && code <= 0x9F) return 0;
  return length;
}

}  // namespace

std::string ReadableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = PrintableSequence(text, at);
    if (length == 0) {
      Escape(out, static_cast<unsigned char>(text[at]));
      // Only one byte is passed over, so the next gets its own chance: C2 41 becomes \xC2 followed
      // by "A".
      ++at;
    } else {
      out.append(text, at, length);
      at += length;
    }
  }
  return out;
}

}  // namespace selkin
