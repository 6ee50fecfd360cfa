#include "cli/terminal/PrintableText.h"

#include <gtest/gtest.h>

namespace selkin {
namespace {

TEST(PrintableTextTest, EscapesEveryByteATerminalCouldObey) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"", ""},
      {"a\x1b[2Jb", "a\\x1B[2Jb"},
      {std::string("\0\t\n\r\x7f", 5), "\\x00\\x09\\x0A\\x0D\\x7F"},
      {"\xc2\x9b"
       "1m",
       "\\xC2\\x9B1m"},  // a C1 control, UTF-8 encoded
      {"back\\slash", "back\\\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableText(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace selkin
