#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "options/Option.h"

namespace selkin::options {

// A flag's Take: sets `flag`.
Take SetTrue(bool& flag);

// Decimal, or hexadecimal after "0x"/"0X"; nothing else, not even a sign or
// a space. Empty when the text is no such number or does not fit in 64 bits.
std::optional<std::uint64_t> ParseUnsigned(std::string_view text);

// A Take that stores a number (as ParseUnsigned reads it) from `min` to `max`
// in `target`, and refuses any other value with `reason`.
template <typename Number>
Take StoreNumber(Number& target, std::uint64_t min, std::uint64_t max, std::string reason) {
  return [&target, min, max, reason = std::move(reason)](std::string_view value, std::string& why) {
    const std::optional<std::uint64_t> number = ParseUnsigned(value);
    if (!number || *number < min || *number > max) {
      why = reason;
      return false;
    }
    target = static_cast<Number>(*number);
    return true;
  };
}

}  // namespace selkin::options
