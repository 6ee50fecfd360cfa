#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace selkin {

// SHA-256 of `bytes` (FIPS 180-4), in one go: the images are small and fixed,
// so nothing here streams.
std::array<std::uint8_t, 32> Sha256(std::span<const std::uint8_t> bytes);

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace selkin
