/*
 * Checks the manual-page markup made from option data: running text, the synopsis and the tagged
 * lists. All comparisons are on exact roff source, where a backslash or a missing newline changes
 * the page. In these literals "\\" stands for one backslash.
 */
#include "options/OptionRoff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace selkin::options {
namespace {

TEST(OptionRoffTest, TextIsEscapedWithItsOptionsInBold) {
  const struct {
    const char* text;
    const char* roff;
  } cases[] = {
      {"plain words", "plain words"},
      // Minus signs as typed, not hyphens; backslashes shown, not read.
      {"/dev/ttyS0-3 and C:\\temp", "/dev/ttyS0\\-3 and C:\\etemp"},
      {"with --simulate: every byte", "with \\fB\\-\\-simulate\\fR: every byte"},
      {"(--port, --allow-standin-data)",
       "(\\fB\\-\\-port\\fR, \\fB\\-\\-allow\\-standin\\-data\\fR)"},
      // Not an option: a dash inside a word, two dashes and no name.
      {"pseudo--terminal -- x", "pseudo\\-\\-terminal \\-\\- x"},
      {"two\nlines", "two lines"},
      // A line must not start a request.
      {".5 s", "\\&.5 s"},
      {"'quoted'", "\\&'quoted'"},
  };
  for (const auto& c : cases) EXPECT_EQ(RoffText(c.text), c.roff) << c.text;
}

TEST(OptionRoffTest, TheSynopsisSetsOptionsInBoldAndValuesInItalics) {
  // Each inner list is one way to call the program. Two spellings in one word are alternatives,
  // joined by a bar.
  const std::vector<UsageForm> forms = {
      {{.options = {"--port"}, .valueName = "PORT"},
       {.options = {"--port"}, .valueName = "PORT", .repeated = true},
       {.options = {"--rate"}, .valueName = "RATE", .optional = true},
       {.options = {"--yes"}, .optional = true}},
      {{.options = {"--list"}}, {.valueName = "OPTION", .optional = true, .repeated = true}},
      {{.options = {"--help", "--version"}}},
  };
  // The two-letter font macros alternate fonts between arguments and join them without spaces,
  // which is why " | " is quoted. An optional word with a value opens its bracket on the option's
  // line and closes it on the value's. The .br stands between forms, not after the last.
  EXPECT_EQ(RoffSynopsis("prog", forms),
            ".B prog\n"
            ".B \\-\\-port\n"
            ".IR PORT\n"
            ".B \\-\\-port\n"
            ".IR PORT ...\n"
            ".RB [ \\-\\-rate\n"
            ".IR RATE ]\n"
            ".RB [ \\-\\-yes ]\n"
            ".br\n"
            ".B prog\n"
            ".B \\-\\-list\n"
            ".RI [ OPTION ]...\n"
            ".br\n"
            ".B prog\n"
            ".BR \\-\\-help \" | \" \\-\\-version\n");
}

TEST(OptionRoffTest, EachListedOptionIsATaggedParagraph) {
  const std::vector<Option> table = {
      {.name = "--port", .valueName = "PORT", .help = "the port\nit opens"},
      {.name = "-x", .help = ""},  // not in the help: not in the manual either
      {.name = "--help", .alias = "-h", .help = "show the usage text"},
      {.name = "--pace", .help = "with --simulate: real time.", .manual = "See BELOW."},
  };
  // Help becomes sentences: line breaks turn into spaces, the first letter is raised and a full
  // stop is added only where none stands, as "real time." shows. The manual's extra text follows,
  // and an alias comes before the name.
  EXPECT_EQ(RoffOptions(table),
            ".TP\n.BI \\-\\-port \" PORT\"\nThe port it opens.\n"
            ".TP\n.BR \\-h \", \" \\-\\-help\nShow the usage text.\n"
            ".TP\n.B \\-\\-pace\nWith \\fB\\-\\-simulate\\fR: real time. See BELOW.\n");
  // The description gets the same sentence treatment.
  EXPECT_EQ(RoffTerms({{"144 (0x90)", "the port could not\nbe opened"}}),
            ".TP\n.B 144 (0x90)\nThe port could not be opened.\n");
}

}  // namespace
}  // namespace selkin::options
