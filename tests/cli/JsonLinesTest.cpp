/*
 * Checks the JSON writer against exact output strings. JsonString gives a JSON string and replaces
 * bytes that are not UTF-8, which loses them; JsonOutsideText gives an object with the bytes in
 * base64 for such text, so they can be recovered. JsonLine chains named fields into one object,
 * and Finish closes it with a newline. The tests share no state and may run in any order.
 */
#include "cli/record/JsonLines.h"

#include <gtest/gtest.h>

#include <limits>

namespace selkin {
namespace {

TEST(JsonString, EscapesWhatJsonMustAndReplacesWhatIsNoUtf8) {
  const struct {
    // Rows with a NUL inside pass an explicit length: built from the bare literal, "a\0b" would
    // end after the a.
    std::string text;
    std::string json;
  } cases[] = {
      {"COM5", "\"COM5\""},
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {std::string("\x01\x1F\x7F", 3), "\"\\u0001\\u001f\\u007f\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      // Well-formed UTF-8 of every length passes unchanged.
      {"/dev/ttyUSB\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xBB",
       "\"/dev/ttyUSB\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xBB\""},
      // Each byte that starts no well-formed sequence becomes U+FFFD.
      {"\xFF", "\"\xEF\xBF\xBD\""},
      {"a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong '/'
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
      {"\xF4\x90\x80\x80",
       "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // past U+10FFFF
      {"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},              // cut short at the end
      {"\xE2\x82z", "\"\xEF\xBF\xBD\xEF\xBF\xBDz\""},            // cut short before a letter
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonString(c.text), c.json) << ::testing::PrintToString(c.text);
  }
}

// Outside text keeps its bytes: as it is when it is UTF-8, in base64 otherwise.
TEST(JsonOutsideText, ValidUtf8AsItIsAnythingElseAsItsBytes) {
  const struct {
    // One bad byte puts the whole text in base64, not only that byte. For 0xFF the bits 111111 and
    // 11, filled up to 110000, give "/" and "w", then two "=" complete the group of four.
    std::string text;
    std::string json;
  } cases[] = {
      {"/dev/ttyUSB0", "\"/dev/ttyUSB0\""},
      {"utf\xC3\xA9", "\"utf\xC3\xA9\""},
      {"a\x1B[2J", "\"a\\u001b[2J\""},
      {"", "\"\""},
      {"\xFF", "{\"bytes\":\"/w==\"}"},
      {"cable-\xC3\xA9-\xFF", "{\"bytes\":\"Y2FibGUtw6kt/w==\"}"},
      {"\xC3", "{\"bytes\":\"ww==\"}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonOutsideText(c.text), c.json) << ::testing::PrintToString(c.text);
  }
  // RFC 4648's examples.
  EXPECT_EQ(Base64(""), "");
  // One, two and three input bytes cover the cases of two, one and no padding characters.
  EXPECT_EQ(Base64("f"), "Zg==");
  EXPECT_EQ(Base64("fo"), "Zm8=");
  EXPECT_EQ(Base64("foo"), "Zm9v");
  EXPECT_EQ(Base64("foob"), "Zm9vYg==");
  EXPECT_EQ(Base64("foobar"), "Zm9vYmFy");
}

TEST(JsonLine, WritesOneObjectPerLineInTheOrderGiven) {
  // Number keeps three decimals unless told otherwise, so 0.1234 gives 0.123, and 2.0 with one
  // decimal keeps its zero.
  const std::string line = JsonLine()
                               .Text("event", "rate")
                               .Integer("rate", 115200)
                               .Integer("below", -3)
                               .Number("ms", 0.1234)
                               .Number("late", 2.0, 1)
                               .Boolean("ok", true)
                               .Null("none")
                               .Finish();
  EXPECT_EQ(line,
            "{\"event\":\"rate\",\"rate\":115200,\"below\":-3,\"ms\":0.123,\"late\":2.0,"
            "\"ok\":true,\"none\":null}\n");
  // JSON has no literal for infinity, so the field stays in the object with null as its value.
  EXPECT_EQ(JsonLine().Number("x", std::numeric_limits<double>::infinity()).Finish(),
            "{\"x\":null}\n");
  EXPECT_EQ(JsonLine().Finish(), "{}\n");
}

}  // namespace
}  // namespace selkin
