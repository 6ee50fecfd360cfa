/*
 * Runs argument lists through ParseOptions against a small table and checks both the error
 * returned and the values stored. The table's rows write straight into the fixture's fields, so a
 * test parses first and then reads those fields. Failures are checked by kind, name and printed
 * line; successes by an empty result and the stored values.
 */
#include "options/OptionParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "options/OptionValues.h"

namespace selkin::options {
namespace {

// A program with a number, a flag with a second spelling, and a text that
// keeps every value it is given.
class OptionParserTest : public ::testing::Test {
 protected:
  // Builds a new table on each call. The rows refer to this fixture's fields, so a table must not
  // be used after the fixture is gone.
  std::vector<Option> Table() {
    return {
        {.name = "--count",
         .valueName = "N",
         .take = StoreNumber(count, 1, 100, "expects 1 to 100")},
        {.name = "--flag", .take = SetTrue(flag)},
        {.name = "--help", .alias = "-h", .take = SetTrue(help)},
        {.name = "--text",
         .valueName = "TEXT",
         .take =
             [this](std::string_view value, std::string&) {
               // Appending keeps repeated values in the order given. Returning true accepts the
               // value; the unused string is where a row that refuses would put its reason.
               texts.emplace_back(value);
               return true;
             }},
    };
  }

  std::optional<OptionError> Parse(const std::vector<std::string>& args,
                                   ValueForm form = ValueForm::kAfterEqualsOrNext) {
    return ParseOptions(Table(), args, form);
  }

  // Starts inside the allowed range, at a number no test passes in, so an untouched count can be
  // told from a stored one.
  std::uint32_t count = 7;
  bool flag = false;
  bool help = false;
  std::vector<std::string> texts;
};

TEST_F(OptionParserTest, RefusesTheFirstArgumentItCannotTakeAndSaysWhy) {
  using enum OptionErrorKind;
  const struct {
    std::vector<std::string> args;
    // Decides where a value may stand: after '=', in the next argument, or in either place.
    ValueForm form;
    OptionErrorKind kind;
    // The spelling as typed, up to the '=' where the form splits there.
    const char* name;
    // True only when the value was attached with '=', even an empty one as in "--flag=". A value
    // taken from the next argument leaves it false, as in the row with "--count", "0".
    bool hasValue;
    const char* text;  // DescribeError's line
  } cases[] = {
      {{"--bogus"},
       ValueForm::kAfterEqualsOrNext,
       kUnknownOption,
       "--bogus",
       false,
       "unknown option '--bogus'"},
      {{"--bogus=1"},
       ValueForm::kAfterEqualsOrNext,
       kUnknownOption,
       "--bogus",
       true,
       "unknown option '--bogus'"},
      {{"-"}, ValueForm::kAfterEqualsOrNext, kUnknownOption, "-", false, "unknown option '-'"},
      // A spelling must match whole: no prefixes.
      {{"--coun=5"},
       ValueForm::kAfterEqualsOrNext,
       kUnknownOption,
       "--coun",
       true,
       "unknown option '--coun'"},
      {{"x=1"},
       ValueForm::kAfterEqualsOrNext,
       kUnexpectedArgument,
       "x",
       true,
       "unexpected argument 'x=1'"},
      {{""},
       ValueForm::kAfterEqualsOrNext,
       kUnexpectedArgument,
       "",
       false,
       "unexpected argument ''"},
      {{"--count=5", "--count"},
       ValueForm::kAfterEqualsOrNext,
       kMissingValue,
       "--count",
       false,
       "--count needs a value"},
      {{"--count", "5"},
       ValueForm::kAfterEqualsOnly,
       kMissingValue,
       "--count",
       false,
       "--count needs a value"},
      {{"--flag=1"},
       ValueForm::kAfterEqualsOrNext,
       kValueNotTaken,
       "--flag",
       true,
       "--flag takes no value"},
      {{"--flag="},
       ValueForm::kAfterEqualsOrNext,
       kValueNotTaken,
       "--flag",
       true,
       "--flag takes no value"},
      // The spelling as given, not the table's name.
      {{"-h=x"}, ValueForm::kAfterEqualsOrNext, kValueNotTaken, "-h", true, "-h takes no value"},
      {{"--count=abc"},
       ValueForm::kAfterEqualsOrNext,
       kValueRefused,
       "--count",
       true,
       "expects 1 to 100"},
      {{"--count", "0"},
       ValueForm::kAfterEqualsOrNext,
       kValueRefused,
       "--count",
       false,
       "expects 1 to 100"},
      {{"--count", "101"},
       ValueForm::kNextOnly,
       kValueRefused,
       "--count",
       false,
       "expects 1 to 100"},
      // Where values follow only as the next argument, '=' is part of a name.
      {{"--count=5"},
       ValueForm::kNextOnly,
       kUnknownOption,
       "--count=5",
       false,
       "unknown option '--count=5'"},
      {{"--flag=1"},
       ValueForm::kNextOnly,
       kUnknownOption,
       "--flag=1",
       false,
       "unknown option '--flag=1'"},
      // The first failure ends the parse; what follows is never looked at.
      {{"--bogus", "--count"},
       ValueForm::kAfterEqualsOrNext,
       kUnknownOption,
       "--bogus",
       false,
       "unknown option '--bogus'"},
  };
  for (const auto& c : cases) {
    const std::string where = ::testing::PrintToString(c.args);
    const std::optional<OptionError> error = Parse(c.args, c.form);
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(error.has_value()) << where;
    EXPECT_EQ(error->kind, c.kind) << where;
    EXPECT_EQ(error->name, c.name) << where;
    EXPECT_EQ(error->hasValue, c.hasValue) << where;
    EXPECT_EQ(DescribeError(*error), c.text) << where;
  }
}

TEST_F(OptionParserTest, ARefusedNumberLeavesItsTargetAlone) {
  // Each value is just outside what is accepted: 0x65 is 101, one above the limit, and
  // 18446744073709551617 is 2^64 + 1, which would wrap to an allowed 1 if overflow went unnoticed.
  for (const char* value :
       {"0", "101", "-1", "+5", " 5", "5 ", "5x", "0x", "", "0x65", "18446744073709551617"}) {
    // Reset for each value, so that one wrongly stored number does not fail the rounds after it.
    count = 7;
    const std::optional<OptionError> error = Parse({"--count=" + std::string(value)});
    ASSERT_TRUE(error.has_value()) << value;
    EXPECT_EQ(error->kind, OptionErrorKind::kValueRefused) << value;
    EXPECT_EQ(count, 7u) << value;
  }
}

TEST_F(OptionParserTest, TakesValuesInEitherFormInOrder) {
  // An empty result means success. In "--text", "c=d" the value is a whole argument of its own, so
  // its '=' does not split it.
  ASSERT_FALSE(Parse({"--text=a", "--text", "b", "--count=0x10", "-h", "--text", "c=d"}));
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c=d"}));
  EXPECT_EQ(count, 16u);
  EXPECT_TRUE(help);
  EXPECT_FALSE(flag);
}

TEST_F(OptionParserTest, TheNextArgumentIsAValueEvenWhenItLooksLikeAnOption) {
  // The option consumes the argument after it unseen, so "--flag" and "-h" land in texts and set
  // no flag.
  ASSERT_FALSE(Parse({"--text", "--flag", "--text", "-h"}, ValueForm::kNextOnly));
  EXPECT_EQ(texts, (std::vector<std::string>{"--flag", "-h"}));
  EXPECT_FALSE(flag);
  EXPECT_FALSE(help);
}

TEST_F(OptionParserTest, SplitsAtTheFirstEqualsAndTakesAnEmptyValue) {
  // "--text=" passes an empty value, unlike a bare "--text", which in this form would have a
  // missing one. 100 is the upper bound itself and is accepted.
  ASSERT_FALSE(Parse({"--text=a=b", "--text=", "--count=100"}, ValueForm::kAfterEqualsOnly));
  EXPECT_EQ(texts, (std::vector<std::string>{"a=b", ""}));
  EXPECT_EQ(count, 100u);
}

TEST_F(OptionParserTest, FindsARowByEitherSpelling) {
  // Kept in a local because FindOption returns a pointer into the table it is given; the checks
  // compare addresses, not contents.
  const std::vector<Option> table = Table();
  EXPECT_EQ(FindOption(table, "--help"), &table[2]);
  EXPECT_EQ(FindOption(table, "-h"), &table[2]);
  EXPECT_EQ(FindOption(table, "--count"), &table[0]);
  // A row without a second spelling is not found by an empty one.
  EXPECT_EQ(FindOption(table, ""), nullptr);
  // The lookup does not split at '=', so the name must be cut off before it is asked for.
  EXPECT_EQ(FindOption(table, "--help=1"), nullptr);
}

}  // namespace
}  // namespace selkin::options
