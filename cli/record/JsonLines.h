#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace selkin {

// `text` as a JSON string, quotes included. The result is valid UTF-8
// whatever `text` holds: well-formed UTF-8 passes as it is, every byte that
// is not part of a well-formed sequence (a stray continuation byte, an
// overlong form, a surrogate, a code past U+10FFFF, a sequence cut short)
// becomes U+FFFD, and control characters are escaped.
std::string JsonString(std::string_view text);

// Whether `text` is well-formed UTF-8 throughout.
bool IsValidUtf8(std::string_view text);

// `bytes` in base64 (RFC 4648, with padding).
std::string Base64(std::string_view bytes);

// Text from outside the program (a port's name or device path, what the system
// says of a device): a JSON string of exactly those bytes when they are valid
// UTF-8, otherwise {"bytes":"<base64 of the bytes>"}, so that a script always
// gets the bytes back unchanged.
std::string JsonOutsideText(std::string_view text);

// One JSON object written as one line (JSON Lines), members in the order
// they are added.
class JsonLine {
 public:
  // Text of the program's own (words, where a failure happened).
  JsonLine& Text(std::string_view key, std::string_view value);
  // See JsonOutsideText.
  JsonLine& OutsideText(std::string_view key, std::string_view value);
  // Members already written as JSON (an array, an object).
  JsonLine& Raw(std::string_view key, std::string_view json);
  JsonLine& Integer(std::string_view key, std::int64_t value);
  // Written with `decimals` digits after the point; a value that is not
  // finite becomes null.
  JsonLine& Number(std::string_view key, double value, int decimals = 3);
  JsonLine& Boolean(std::string_view key, bool value);
  JsonLine& Null(std::string_view key);

  // The object and its newline.
  std::string Finish() const;
  // The object alone, to be a member of another.
  std::string Object() const;

 private:
  JsonLine& Member(std::string_view key, std::string_view json);
  std::string body_;
};

}  // namespace selkin
