#include <gtest/gtest.h>

#include <string>

#include "updatelog/ReadableText.h"

namespace selkin::test {
namespace {

struct TextCase {
  const char* name;
  std::string given;
  std::string shown;
};
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadableTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadableTextTest, KeepsValidUtf8AndEscapesTheRest) {
  EXPECT_EQ(ReadableText(GetParam().given), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadableTextTest,
    ::testing::Values(
        TextCase{"ascii", "/dev/ttyUSB0", "/dev/ttyUSB0"},
        TextCase{"windows_path", "C:\\Users\\ana\\AppData", "C:\\Users\\ana\\AppData"},
        TextCase{"two_byte", "Ger\xC3\xA4t", "Ger\xC3\xA4t"},
        TextCase{"three_byte", "\xE4\xB8\xB2\xE5\x8F\xA3", "\xE4\xB8\xB2\xE5\x8F\xA3"},
        TextCase{"four_byte", "\xF0\x9F\x93\xBB", "\xF0\x9F\x93\xBB"},
        TextCase{"line_break_and_tab", "a\nb\tc\r", "a\\x0Ab\\x09c\\x0D"},
        TextCase{"escape_sequence", "\x1B[2J", "\\x1B[2J"}, TextCase{"delete", "a\x7F", "a\\x7F"},
        TextCase{"c1_control", "a\xC2\x9B", "a\\xC2\\x9B"},
        TextCase{"lone_byte", "tty\xFF", "tty\\xFF"},
        TextCase{"lone_continuation", "\x80x", "\\x80x"},
        TextCase{"overlong_slash", "\xC0\xAF", "\\xC0\\xAF"},
        TextCase{"overlong_three", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
        TextCase{"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        TextCase{"beyond_unicode", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        TextCase{"cut_short", "ok\xE4\xB8", "ok\\xE4\\xB8"},
        TextCase{"nul", std::string("a\0b", 3), "a\\x00b"}),
    [](const ::testing::TestParamInfo<TextCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace selkin::test
