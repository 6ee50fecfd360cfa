/*
 * Builds JSON text by hand, as strings, objects and whole lines, by appending to a std::string.
 * Each typed adder of JsonLine turns its value into JSON and ends in Member, which leaves the
 * object open in body_; Object and Finish close a copy of it. JsonString and IsValidUtf8 both step
 * through text by SequenceLength, so they agree on which bytes are well formed.
 */
#include "cli/record/JsonLines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace selkin {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length;
  unsigned char low = 0x80;   // the range of the second byte, which rules out
  unsigned char high = 0xBF;  // overlong forms, surrogates and codes past U+10FFFF
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // A continuation byte on its own (80 to BF), C0, C1, or F5 and above: none can start a
    // sequence.
    return 0;
  }
  // Comes before the reads below, which would otherwise run past the end on a sequence cut short.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

void AppendEscaped(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  if (c < 0x20 || c == 0x7F) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
    return;
  }
  out += static_cast<char>(c);
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = SequenceLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Whole groups, rounded up: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      group = (group << 8) | (i < n ? static_cast<unsigned char>(bytes[at + i]) : 0u);
    }
    for (std::size_t i = 0; i < 4; ++i) {
      // n bytes fill n + 1 digits and the rest is padding: "M" alone is the group 4D0000, written
      // "TQ==".
      out += i <= n ? kDigits[(group >> (18 - 6 * i)) & 0x3F] : '=';
    }
  }
  return out;
}

std::string JsonOutsideText(std::string_view text) {
  if (IsValidUtf8(text)) return JsonString(text);
  return "{\"bytes\":\"" + Base64(text) + "\"}";
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = SequenceLength(text, at);
    // Only one byte is skipped, so the next is tested as a possible start: E2 82 41 becomes two
    // U+FFFD and then "A".
    if (length == 0) {
      out += kReplacement;
      ++at;
    } else if (length == 1) {
      AppendEscaped(out, static_cast<unsigned char>(text[at]));
      ++at;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  out += '"';
  return out;
}

// An empty body_ marks the first member. `json` goes in unchecked, so it must be one complete JSON
// value, and a key given twice appears twice.
JsonLine& JsonLine::Member(std::string_view key, std::string_view json) {
  body_ += body_.empty() ? "{" : ",";
  body_ += JsonString(key);
  body_ += ':';
  body_ += json;
  return *this;
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view value) {
  return Member(key, JsonString(value));
}

JsonLine& JsonLine::OutsideText(std::string_view key, std::string_view value) {
  return Member(key, JsonOutsideText(value));
}

JsonLine& JsonLine::Raw(std::string_view key, std::string_view json) {
  return Member(key, json);
}

JsonLine& JsonLine::Integer(std::string_view key, std::int64_t value) {
  return Member(key, std::to_string(value));
}

JsonLine& JsonLine::Number(std::string_view key, double value, int decimals) {
  if (!std::isfinite(value)) return Null(key);
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // A value too long for the buffer, such as 1e300 in fixed notation, becomes null instead of a
  // number cut short.
  if (ec != std::errc()) return Null(key);
  return Member(key, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

JsonLine& JsonLine::Boolean(std::string_view key, bool value) {
  return Member(key, value ? "true" : "false");
}

JsonLine& JsonLine::Null(std::string_view key) {
  return Member(key, "null");
}

std::string JsonLine::Finish() const {
  return Object() + '\n';
}

// With no members the result is "{}". body_ stays open, so members can still be added afterwards.
std::string JsonLine::Object() const {
  return (body_.empty() ? std::string("{") : body_) + "}";
}

}  // namespace selkin
