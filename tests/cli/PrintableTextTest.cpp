#include "cli/terminal/PrintableText.h"

#include <gtest/gtest.h>

#include "cli/terminal/TerminalText.h"

namespace selkin {
namespace {

struct Case {
  std::string text;
  std::string ascii;  // shown where the locale is not UTF-8
  std::string utf8;   // shown where it is
};

TEST(PrintableTextTest, EscapesEveryByteATerminalCouldObey) {
  const Case cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"", "", ""},
      {"a\x1b[2Jb", "a\\x1B[2Jb", "a\\x1B[2Jb"},
      {std::string("\0\t\n\r\x7f", 5), "\\x00\\x09\\x0A\\x0D\\x7F", "\\x00\\x09\\x0A\\x0D\\x7F"},
      // A C1 control, UTF-8 encoded: a CSI as good as ESC [.
      {"\xc2\x9b"
       "1m",
       "\\xC2\\x9B1m", "\\xC2\\x9B1m"},
      {"\xc2\x85", "\\xC2\\x85", "\\xC2\\x85"},  // NEL, the last but one of them
      // A backslash is doubled, so that a name's own "\x1B" is told from an escape.
      {"back\\slash", "back\\\\slash", "back\\\\slash"},
      {"\\x1B", "\\\\x1B", "\\\\x1B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintableText(c.text, ShownCharset::kAscii), c.ascii) << c.ascii;
    EXPECT_EQ(PrintableText(c.text, ShownCharset::kUtf8), c.utf8) << c.utf8;
  }
}

TEST(PrintableTextTest, ShowsWellFormedUtf8AsItIsWhereTheLocaleTakesIt) {
  const Case cases[] = {
      {"/tmp/\xc3\xa9", "/tmp/\\xC3\\xA9", "/tmp/\xc3\xa9"},                    // é
      {"\xc2\xa0x", "\\xC2\\xA0x", "\xc2\xa0x"},                                // the first past C1
      {"/dev/\xe7\xab\xaf\xe5\x8f\xa3", "/dev/\\xE7\\xAB\\xAF\\xE5\\x8F\\xA3",  // 端口
       "/dev/\xe7\xab\xaf\xe5\x8f\xa3"},
      {"\xf0\x9f\x93\xbb", "\\xF0\\x9F\\x93\\xBB", "\xf0\x9f\x93\xbb"},  // a radio, 4 bytes
      // No UTF-8: a stray continuation, a lead cut short, an overlong "/",
      // a surrogate, past U+10FFFF; each byte escaped, what follows kept.
      {"\x80x", "\\x80x", "\\x80x"},
      {"\xc3", "\\xC3", "\\xC3"},
      {"\xe2\x80x", "\\xE2\\x80x", "\\xE2\\x80x"},
      {"\xc0\xaf", "\\xC0\\xAF", "\\xC0\\xAF"},
      {"\xed\xa0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},
      {"\xe9t\xc3\xa9", "\\xE9t\\xC3\\xA9", "\\xE9t\xc3\xa9"},  // Latin-1 é, then UTF-8 é
      // Marks that would reorder or hide the text around them stay escaped:
      // a right-to-left override, an isolate, a zero-width space, a BOM.
      {"a\xe2\x80\xae"
       "b",
       "a\\xE2\\x80\\xAEb", "a\\xE2\\x80\\xAEb"},
      {"\xe2\x81\xa7x", "\\xE2\\x81\\xA7x", "\\xE2\\x81\\xA7x"},
      {"\xe2\x80\x8b", "\\xE2\\x80\\x8B", "\\xE2\\x80\\x8B"},
      {"\xef\xbb\xbf", "\\xEF\\xBB\\xBF", "\\xEF\\xBB\\xBF"},
      {"\xe2\x80\x90", "\\xE2\\x80\\x90", "\xe2\x80\x90"},  // a hyphen past them is kept
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintableText(c.text, ShownCharset::kAscii), c.ascii) << c.ascii;
    EXPECT_EQ(PrintableText(c.text, ShownCharset::kUtf8), c.utf8) << c.ascii;
  }
}

// What the redrawn lines are fitted with: a name kept in UTF-8 takes its
// characters' columns, an escape its four.
TEST(PrintableTextTest, ANameShownInUtf8IsMeasuredInColumns) {
  const struct {
    std::string text;
    std::size_t columns;
  } cases[] = {
      {"/tmp/\xc3\xa9", 6},                  // é: one column
      {"/dev/\xe7\xab\xaf\xe5\x8f\xa3", 9},  // 端口: two each
      {"e\xcc\x81", 1},                      // e and a combining acute
      {"a\x1b"
       "b",
       6},                  // \x1B: four
      {"\xff\xc3\xa9", 5},  // a stray byte escaped, then é
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalColumns(PrintableText(c.text, ShownCharset::kUtf8)), c.columns)
        << PrintableText(c.text, ShownCharset::kAscii);
  }
  // Cut to fit, a wide character goes whole or not at all.
  EXPECT_EQ(
      ClipToColumns(PrintableText("\xe7\xab\xaf\xe5\x8f\xa3\xe7\xab\xaf", ShownCharset::kUtf8), 5,
                    "\xe2\x80\xa6"),
      "\xe7\xab\xaf\xe5\x8f\xa3\xe2\x80\xa6");
}

TEST(PrintableTextTest, ShowsTextInTheCharsetSetForTheProgram) {
  EXPECT_EQ(PrintableText("\xc3\xa9"), "\\xC3\\xA9");  // ASCII until set
  SetShownCharset(ShownCharset::kUtf8);
  EXPECT_EQ(PrintableText("\xc3\xa9\x1b"), "\xc3\xa9\\x1B");
  SetShownCharset(ShownCharset::kAscii);
  EXPECT_EQ(PrintableText("\xc3\xa9"), "\\xC3\\xA9");
}

}  // namespace
}  // namespace selkin
