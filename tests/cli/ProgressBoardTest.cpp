/*
 * Checks, from tables of exact expected text, how progress rows for several ports or one radio are
 * fitted to a given number of columns, and how a set of names is shortened to a column budget.
 * Each fitting case goes through FitBoard, where a width that is too small must give no value
 * instead of a damaged line. The names alone go through FitNames, which gets the whole set at once
 * because what tells names apart depends on the others.
 */
#include "cli/terminal/ProgressBoard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/terminal/TerminalText.h"
#include "engine/ResultCodes.h"

namespace selkin {
namespace {

// The names share a long beginning and the same ending and differ only in the serial number
// between them, so cutting at either end alone could leave them indistinguishable.
const std::vector<std::string> kById = {
    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5XYZ-if00-port0",
    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K6ABC-if00-port0",
    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_B20Q1DEF-if00-port0"};
// The lengths differ on purpose: the longest name, 11 columns, sets the width of the name column
// and the other two are padded by one.
const std::vector<std::string> kPts = {"/dev/pts/3", "/dev/pts/12", "/dev/pts/7"};
// Three bytes in UTF-8 but one column on screen. In the expected lines the literal is split after
// it where a hex digit follows, or the \x escape would swallow that digit.
const char* const kEllipsis = "\xE2\x80\xA6";

// Three ports: one preparing, one transferring, one ended.
std::vector<BoardRow> Bench(const std::vector<std::string>& names) {
  // 976 of 1952 is 50 %, 6 of 12 bar cells; 26215 of 262154 is just under 10 %, truncated to 9 %
  // and one cell. The last row's text replaces its phase, percentage and bar, though its snapshot
  // is at its maximum.
  return {
      {names[0], ProgressSnapshot{976, 1952, PHASE_PREPARE}, ""},
      {names[1], ProgressSnapshot{26215, 262154, PHASE_TRANSFER}, ""},
      {names[2], ProgressSnapshot{1952, 1952, PHASE_PREPARE}, "The communication error occurred."}};
}

// What gives way first is what tells least: the bar, then the middle of the
// names (never what tells them apart), then the end of the phase texts.
TEST(ProgressBoardTest, FitsEveryLineToTheColumnsGiven) {
  const struct {
    const char* name;
    std::vector<BoardRow> rows;
    std::size_t columns;
    // The limits are exact: 8 columns of name, 2 of gap, 13 of phase text and 5 for the percentage
    // make 28, so 27 is refused; without a name the same sum gives 18.
    std::vector<std::string> lines;  // empty: too narrow
    // The widest bar allowed, in cells. At 60 columns one radio's bar shrinks to 15 cells, and 33
    // % of 15 is 4.95, hence 4 filled.
    int bar = 12;
  } cases[] = {
      {"ports of a few letters keep the bar",
       Bench(kPts),
       79,
       {"/dev/pts/3   Preparing to transfer the firmware...  50% [######......]",
        "/dev/pts/12  Transferring the firmware...            9% [#...........]",
        "/dev/pts/7   The communication error occurred."}},
      {"the names from the middle on, the serial numbers kept",
       Bench(kById),
       79,
       {"/dev/serial/\xE2\x80\xA6RT_A10K5XYZ-if00-port0  Preparing to transfer the firmware...  "
        "50%",
        "/dev/serial/\xE2\x80\xA6RT_A10K6ABC-if00-port0  Transferring the firmware...            "
        "9%",
        "/dev/serial/\xE2\x80\xA6RT_B20Q1DEF-if00-port0  The communication error occurred."}},
      {"then the phase texts' ends",
       Bench(kById),
       49,
       {"/\xE2\x80\xA6"
        "A10K5XYZ-if00-port0  Preparing to transfe\xE2\x80\xA6  50%",
        "/\xE2\x80\xA6"
        "A10K6ABC-if00-port0  Transferring the fir\xE2\x80\xA6   9%",
        "/\xE2\x80\xA6"
        "B20Q1DEF-if00-port0  The communication error o\xE2\x80\xA6"}},
      {"short names on 50 columns",
       Bench(kPts),
       49,
       {"/dev/pts/3   Preparing to transfer the firm\xE2\x80\xA6  50%",
        "/dev/pts/12  Transferring the firmware...      9%",
        "/dev/pts/7   The communication error occurred."}},
      {"what differs between marks when nothing else fits",
       Bench(kById),
       28,
       {"\xE2\x80\xA6"
        "0K5XYZ\xE2\x80\xA6  Preparing to\xE2\x80\xA6  50%",
        "\xE2\x80\xA6"
        "0K6ABC\xE2\x80\xA6  Transferring\xE2\x80\xA6   9%",
        "\xE2\x80\xA6"
        "0Q1DEF\xE2\x80\xA6  The communication\xE2\x80\xA6"}},
      {"narrower than the shortest useful line", Bench(kById), 27, {}},
      {"one radio, the bar shortened",
       {{"", ProgressSnapshot{1, 3, PHASE_PREPARE}, ""}},
       60,
       {"Preparing to transfer the firmware...  33% [####...........]"},
       kProgressBarWidth},
      {"one radio, no bar",
       {{"", ProgressSnapshot{1, 3, PHASE_PREPARE}, ""}},
       40,
       {"Preparing to transfer the firmware\xE2\x80\xA6  33%"},
       kProgressBarWidth},
      {"one radio at the shortest",
       {{"", ProgressSnapshot{1, 3, PHASE_VERIFY}, ""}},
       18,
       {"Verifying th\xE2\x80\xA6  33%"},
       kProgressBarWidth},
      {"one radio, too narrow",
       {{"", ProgressSnapshot{1, 3, PHASE_VERIFY}, ""}},
       17,
       {},
       kProgressBarWidth},
  };
  for (const auto& c : cases) {
    const auto lines = FitBoard(c.rows, c.columns, BoardShape{c.bar, kEllipsis});
    if (c.lines.empty()) {
      EXPECT_FALSE(lines.has_value()) << c.name;
      continue;
    }
    // Must stop the test here, since the next line dereferences the optional.
    ASSERT_TRUE(lines.has_value()) << c.name;
    EXPECT_EQ(*lines, c.lines) << c.name;
    // Measured in columns because size() would count each ellipsis as three.
    for (const std::string& line : *lines) EXPECT_LE(TerminalColumns(line), c.columns) << c.name;
  }
}

TEST(ProgressBoardTest, NamesAreShortenedInColumnsAndKeptApart) {
  const struct {
    std::vector<std::string> names;
    std::size_t columns;
    // Its own width counts against the budget: at 14 columns, two of three columns leave 8 for the
    // part that differs.
    const char* ellipsis;
    std::vector<std::string> shown;
  } cases[] = {
      // "é" is one column: these fit as they are.
      {{"/tmp/utf\xC3\xA9-1", "/tmp/utf\xC3\xA9-2"},
       11,
       "...",
       {"/tmp/utf\xC3\xA9-1", "/tmp/utf\xC3\xA9-2"}},
      // An escape PrintableText wrote is not cut in two.
      {{"/tmp/ctl\\x1B-port-one", "/tmp/ctl\\x1B-port-two"},
       12,
       "...",
       {"/...port-one", "/...port-two"}},
      {{"/dev/ttyUSB0-with-a-long-name", "/dev/ttyUSB1-with-a-long-name"},
       14,
       "...",
       {"...yUSB0-wi...", "...yUSB1-wi..."}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> shown = FitNames(c.names, c.columns, c.ellipsis);
    EXPECT_EQ(shown, c.shown) << c.names.front();
  }
}

}  // namespace
}  // namespace selkin
