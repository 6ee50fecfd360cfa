#include "options/OptionUsage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace selkin::options {
namespace {

TEST(OptionUsageTest, WritesEachWordAsTheUsageLineShowsIt) {
  const struct {
    UsageWord word;
    const char* text;
  } cases[] = {
      {{.options = {"--list"}}, "--list"},
      {{.options = {"--port"}, .valueName = "PORT"}, "--port PORT"},
      {{.options = {"--port"}, .valueName = "PORT", .repeated = true}, "--port PORT..."},
      {{.options = {"--rate"}, .valueName = "RATE", .optional = true}, "[--rate RATE]"},
      {{.options = {"--yes"}, .optional = true}, "[--yes]"},
      {{.options = {"--help", "--version"}}, "--help | --version"},
      {{.valueName = "OPTION", .optional = true, .repeated = true}, "[OPTION]..."},
  };
  for (const auto& c : cases) EXPECT_EQ(UsageWordText(c.word), c.text);
}

// Each form is a line; one too long goes on under its first word, never
// breaking a word, and a word wider than the line stands alone.
TEST(OptionUsageTest, WrapsEachFormUnderItsFirstWord) {
  const UsageWord yes{.options = {"--yes"}, .optional = true};
  const UsageWord wide{.options = {"--a-very-long-option-name"}, .valueName = "VALUE"};
  const std::vector<UsageForm> forms = {
      {{.options = {"--port"}, .valueName = "PORT"}, yes, yes, yes},
      {{.options = {"--help", "--version"}}},
      {wide, wide},
  };
  EXPECT_EQ(UsageLines("prog", forms, 39),
            "Usage: prog --port PORT [--yes] [--yes]\n"
            "            [--yes]\n"
            "       prog --help | --version\n"
            "       prog --a-very-long-option-name VALUE\n"
            "            --a-very-long-option-name VALUE\n");
  // A line as wide as allowed is not broken.
  EXPECT_EQ(UsageLines("prog", {forms[0]}, 47),
            "Usage: prog --port PORT [--yes] [--yes] [--yes]\n");
}

}  // namespace
}  // namespace selkin::options
