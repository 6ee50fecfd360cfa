#include "cli/terminal/TerminalText.h"

#include <gtest/gtest.h>

#include <string>

namespace selkin {
namespace {

// Columns, not bytes: "é" is two bytes and one column, "漢" three and two, a
// combining accent none; an escape that PrintableText wrote is as wide as it
// is long, and a byte that is no UTF-8 one.
TEST(TerminalTextTest, MeasuresInColumns) {
  const struct {
    const char* text;
    std::size_t columns;
  } cases[] = {
      {"", 0},          {"/dev/ttyUSB0", 12}, {"utf\xC3\xA9", 4}, {"\xE6\xBC\xA2\xE5\xAD\x97", 4},
      {"e\xCC\x81", 1}, {"\xE2\x80\xA6", 1},  {"tab\\x09", 7},    {"back\\\\slash", 11},
      {"bad\xFF", 4},   {"cut\xE2\x80", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalColumns(c.text), c.columns) << c.text;
}

TEST(TerminalTextTest, CutsNeverInsideACharacterOrAnEscape) {
  const char* const dots = "...";
  const char* const ellipsis = "\xE2\x80\xA6";
  const struct {
    const char* text;
    std::size_t columns;
    const char* ellipsis;
    const char* clipped;
    const char* shortened;  // with a tail of at most 5
  } cases[] = {
      {"short", 10, dots, "short", "short"},
      {"Transferring the firmware...", 13, ellipsis, "Transferring\xE2\x80\xA6",
       "Transfe\xE2\x80\xA6"
       "re..."},
      {"Transferring the firmware...", 13, dots, "Transferri...", "Trans...re..."},
      // The escape \x1B and "é" are never cut in two.
      {"ab\\x1Bcdefgh", 6, ellipsis, "ab\xE2\x80\xA6",
       "\xE2\x80\xA6"
       "defgh"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4, ellipsis,
       "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6", "\xE2\x80\xA6\xC3\xA9\xC3\xA9\xC3\xA9"},
      // A wide character that does not fit is left out whole.
      {"\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2", 4, ellipsis, "\xE6\xBC\xA2\xE2\x80\xA6",
       "\xE2\x80\xA6\xE6\xBC\xA2"},
      // No room even for the mark.
      {"abcdef", 2, dots, "", ""},
  };
  for (const auto& c : cases) {
    const std::string clipped = ClipToColumns(c.text, c.columns, c.ellipsis);
    const std::string shortened = ShortenInMiddle(c.text, c.columns, 5, c.ellipsis);
    EXPECT_EQ(clipped, c.clipped) << c.text << " in " << c.columns;
    EXPECT_EQ(shortened, c.shortened) << c.text << " in " << c.columns;
    EXPECT_LE(TerminalColumns(clipped), c.columns) << c.text;
    EXPECT_LE(TerminalColumns(shortened), c.columns) << c.text;
  }
  EXPECT_EQ(PadToColumns("\xC3\xA9", 3), "\xC3\xA9  ");
}

}  // namespace
}  // namespace selkin
