#include "cli/terminal/BenchDisplay.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace selkin {
namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// On a terminal every drawing but the first moves up over the one before it
// (one line per port), and a note goes above the ports' lines.
TEST(BenchDisplayTest, ATerminalRedrawsOneLinePerPortInPlace) {
  std::ostringstream out, err;
  {
    BenchDisplay display(out, true, err, {"COM5", "/dev/ttyUSB1"});
    display.Show(0, {100, 1000, 2});
    display.Show(1, {500, 1000, 2});
    display.Note(0, "the adapter's latency timer is 16 ms");
    display.Show(0, {1000, 1000, 2});
    display.Ended(1, "Completed!  The firmware has been updated.");
    display.Finish(OutputPatience{}, std::nullopt);
  }
  const std::string text = out.str();
  // The second port has no note: each of its lines is one drawing.
  const std::size_t drawings = Count(text, "\r\x1b[K/dev/ttyUSB1");
  ASSERT_GE(drawings, 2u) << text;
  EXPECT_EQ(Count(text, "\x1b[2A"), drawings - 1) << text;
  EXPECT_EQ(text.rfind("\x1b[2A", 0), std::string::npos) << "the first drawing moved up";
  EXPECT_NE(text.find("\x1b[2A\r\x1b[KCOM5          the adapter's latency timer is 16 ms\n"),
            std::string::npos)
      << text;
  // The last drawing shows where every port ended up, the names in one column.
  const std::string last = text.substr(text.rfind("\x1b[2A"));
  EXPECT_NE(last.find("\r\x1b[KCOM5          Transferring the firmware...  "), std::string::npos)
      << last;
  EXPECT_NE(last.find("100% [############]\n"), std::string::npos) << last;
  EXPECT_NE(last.find("\r\x1b[K/dev/ttyUSB1  Completed!  The firmware has been updated.\n"),
            std::string::npos)
      << last;
  EXPECT_EQ(err.str(), "");
}

// Without a terminal each port's phase gets one line, and each line names its port.
TEST(BenchDisplayTest, ElsewhereEachLineStartsWithItsPort) {
  std::ostringstream out, err;
  {
    BenchDisplay display(out, false, err, {"COM5", "COM12"});
    display.Show(0, {0, 0, 1});  // no phase shown yet: nothing to say
    display.Show(0, {1, 10, 1});
    display.Show(1, {1, 10, 1});
    display.Show(0, {5, 10, 1});
    display.Show(0, {1, 10, 2});
    display.Ended(1, "The communication error occurred.\nmore");
    display.Finish(OutputPatience{}, std::nullopt);
  }
  EXPECT_EQ(out.str(),
            "COM5   Preparing to transfer the firmware...\n"
            "COM12  Preparing to transfer the firmware...\n"
            "COM5   Transferring the firmware...\n"
            "COM12  The communication error occurred.\n");
}

}  // namespace
}  // namespace selkin
