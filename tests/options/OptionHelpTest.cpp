/*
 * Renders one option table under three layouts and compares the complete text, so each space and
 * line break counts. The table mixes short and overlong spellings, one-line and two-line help, an
 * alias and a row that must not appear.
 */
#include "options/OptionHelp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace selkin::options {
namespace {

const std::vector<Option>& Table() {
  // Spelling widths, with the two-space indent, pick the case: "--port PORT" ends at 13,
  // "--allow-everything" at 20 and "--error POINT[#N]:CODE" at 24.
  static const std::vector<Option> table = {
      {.name = "--port", .valueName = "PORT", .help = "the port\nit opens"},
      {.name = "--allow-everything", .help = "a spelling wider than the column\nand more"},
      {.name = "-x", .help = ""},  // a second spelling, left out
      {.name = "--help", .alias = "-h", .help = "show this text"},
      {.name = "--error", .valueName = "POINT[#N]:CODE", .help = "answers an error"},
  };
  return table;
}

TEST(OptionHelpTest, LaysOutEachTableAsItsProgramShowsIt) {
  const struct {
    HelpLayout layout;
    const char* text;
  } cases[] = {
      // A spelling too wide for the column puts its text on the next line.
      {{.column = 16},
       "  --port PORT   the port\n"
       "                it opens\n"
       "  --allow-everything\n"
       "                a spelling wider than the column\n"
       "                and more\n"
       "  -h, --help    show this text\n"
       "  --error POINT[#N]:CODE\n"
       "                answers an error\n"},
      // ... or at the wide column, and two spaces past one too narrow as well.
      {{.column = 22, .wideColumn = 24, .valueSeparator = '='},
       "  --port=PORT         the port\n"
       "                      it opens\n"
       "  --allow-everything  a spelling wider than the column\n"
       "                      and more\n"
       "  -h, --help          show this text\n"
       "  --error=POINT[#N]:CODE  answers an error\n"},
      {{.column = 20, .wideColumn = 24},
       "  --port PORT       the port\n"
       "                    it opens\n"
       "  --allow-everything    a spelling wider than the column\n"
       "                    and more\n"
       "  -h, --help        show this text\n"
       "  --error POINT[#N]:CODE  answers an error\n"},
  };
  // At column 22, the spelling ending at 20 just leaves the two-space gap. At column 20 it does
  // not, so its first help line moves to 24, while the second returns to 20.
  for (const auto& c : cases) {
    EXPECT_EQ(HelpLines(Table(), c.layout), c.text) << "column " << c.layout.column;
  }
  // An empty table gives empty text, not a blank line.
  EXPECT_EQ(HelpLines({}, {.column = 16}), "");
}

}  // namespace
}  // namespace selkin::options
