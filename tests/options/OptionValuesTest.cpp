/*
 * Checks how option text becomes a number, first the bare parser, then the setter that adds bounds
 * and writes to a variable.
 */
#include "options/OptionValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace selkin::options {
namespace {

TEST(OptionValuesTest, ReadsDecimalOrHexadecimalAndNothingElse) {
  // 2^64 - 1 is the largest number accepted; the rows one above it, in decimal and hexadecimal,
  // must be refused and not wrap to 0.
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const struct {
    const char* text;
    // Empty means refused, which keeps a failure apart from a valid 0.
    std::optional<std::uint64_t> number;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"007", 7},
      {"0x2A", 42},
      {"0X2a", 42},
      {"18446744073709551615", kMax},
      {"0xFFFFFFFFFFFFFFFF", kMax},
      {"18446744073709551616", std::nullopt},
      {"0x10000000000000000", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"x10", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1e3", std::nullopt},
      {"0x-1", std::nullopt},
      {"0x0x1", std::nullopt},
      {"12a", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseUnsigned(c.text), c.number) << c.text;
}

TEST(OptionValuesTest, StoresANumberOfTheTargetsTypeWithinItsBounds) {
  std::uint16_t unit = 5;
  // The setter keeps referring to unit, so unit must outlive it. Both bounds are inclusive: 0xFFFF
  // is stored.
  const Take take = StoreNumber(unit, 0, 0xFFFF, "expects 0 to 65535");
  std::string why;
  EXPECT_TRUE(take("0xFFFF", why));
  EXPECT_EQ(unit, 0xFFFF);
  // 0x10000 would wrap to 0 in 16 bits: the bound refuses it first.
  EXPECT_FALSE(take("0x10000", why));
  EXPECT_EQ(why, "expects 0 to 65535");
  // The refusal leaves the number stored by the earlier call.
  EXPECT_EQ(unit, 0xFFFF);
}

}  // namespace
}  // namespace selkin::options
