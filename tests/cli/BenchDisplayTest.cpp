#include "cli/terminal/BenchDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "StoppableBuffer.h"
#include "TerminalScreen.h"
#include "cli/terminal/TerminalText.h"
#include "engine/ResultCodes.h"

namespace selkin {
namespace {

// What a terminal of `columns` shows after `bytes`.
TerminalScreen Shown(const std::string& bytes, std::size_t columns) {
  TerminalScreen screen(columns);
  screen.Feed(bytes);
  return screen;
}

std::vector<std::string> LastLines(const TerminalScreen& screen, std::size_t count) {
  const std::vector<std::string> lines = screen.Lines();
  return {lines.end() - static_cast<long>(std::min(count, lines.size())), lines.end()};
}

// On a terminal every drawing after the first goes back up over the one
// before it and draws it anew; a note stays above the ports' lines.
TEST(BenchDisplayTest, ATerminalRedrawsOneLinePerPortInPlace) {
  std::ostringstream out, err;
  {
    BenchDisplay display(out, true, err, {"COM5", "/dev/ttyUSB1"});
    display.Show(0, {100, 1000, PHASE_TRANSFER});
    display.Show(1, {500, 1000, PHASE_TRANSFER});
    display.Note(0, "the adapter's latency timer is 16 ms");
    display.Show(0, {1000, 1000, PHASE_TRANSFER});
    display.Ended(1, "Completed!  The firmware has been updated.\nmore");
    display.Finish(OutputPatience{}, std::nullopt);
  }
  const TerminalScreen screen = Shown(out.str(), 80);
  EXPECT_EQ(screen.Lines(),
            (std::vector<std::string>{
                "COM5          the adapter's latency timer is 16 ms",
                "COM5          Transferring the firmware...          100% [############]",
                "/dev/ttyUSB1  Completed!  The firmware has been updated."}))
      << out.str();
  EXPECT_EQ(screen.wraps(), 0u);
  EXPECT_EQ(screen.notUnderstood(), 0u);
  EXPECT_EQ(out.str().rfind("\x1b[", 0), std::string::npos) << "the first drawing moved up";
  EXPECT_EQ(out.str().back(), '\n') << "the outcome would follow on the last port's line";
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

const std::vector<std::string> kById = {
    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5XYZ-if00-port0",
    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K6ABC-if00-port0",
    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_B20Q1DEF-if00-port0"};
const std::vector<std::string> kPts = {"/dev/pts/3", "/dev/pts/12", "/dev/pts/7"};

// Whatever the terminal's width, no redrawn line reaches its last column
// (where it would wrap, and the next redraw climb too few lines), and the last
// drawing shows every port; too narrow or too low for that, each phase gets a
// line.
TEST(BenchDisplayTest, EveryLineFitsTheTerminalOrEachPhaseGetsALine) {
  const struct {
    const char* name;
    std::vector<std::string> ports;
    int columns;
    std::vector<std::string> last;  // what the screen ends with
    int rows = 24;
  } cases[] = {
      {"long names on 80 columns",
       kById,
       80,
       {"/dev/serial...T_A10K5XYZ-if00-port0  Transferring the firmware...          100%",
        "/dev/serial...T_A10K6ABC-if00-port0  Preparing to transfer the firmware...  50%",
        "/dev/serial...T_B20Q1DEF-if00-port0  The communication error occurred."}},
      {"short names on 50 columns",
       kPts,
       50,
       {"/dev/pts/3   Transferring the firmware...    100%",
        "/dev/pts/12  Preparing to transfer the fi...  50%",
        "/dev/pts/7   The communication error occurred."}},
      // Below the shortest useful line (8 + 2 + 13 + 5 columns, and the last
      // one kept free): each port's last phase and its end have a line.
      {"too narrow",
       kPts,
       28,
       {"/dev/pts/3   Transferring the firmware...",
        "/dev/pts/12  Preparing to transfer the firmware...",
        "/dev/pts/7   The communication error occurred."}},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    {
      TerminalTraits traits;
      traits.size = [columns = c.columns, rows = c.rows] { return TerminalSize{columns, rows}; };
      BenchDisplay display(out, true, err, c.ports, traits);
      display.Show(0, {976, 1952, PHASE_PREPARE});
      display.Show(1, {976, 1952, PHASE_PREPARE});
      display.Show(2, {100, 1952, PHASE_PREPARE});
      display.Ended(2, "The communication error occurred.");
      display.Show(0, {262154, 262154, PHASE_TRANSFER});
      display.Finish(OutputPatience{}, std::nullopt);
    }
    const TerminalScreen screen = Shown(out.str(), static_cast<std::size_t>(c.columns));
    EXPECT_EQ(screen.notUnderstood(), 0u) << c.name;
    if (c.name == std::string("too narrow") || c.name == std::string("too low")) {
      // The lines as written, before the terminal wraps them; when the ticks
      // come, the writer may tell a row's earlier phases too.
      EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << "a line per phase moves no cursor";
      for (const std::string& line : c.last) {
        EXPECT_NE(out.str().find('\r' + line + '\n'), std::string::npos) << line << out.str();
      }
      continue;
    }
    EXPECT_EQ(LastLines(screen, c.last.size()), c.last) << c.name << "\n" << out.str();
    EXPECT_EQ(screen.wraps(), 0u) << c.name;
    for (const std::string& line : screen.Lines()) {
      EXPECT_LT(TerminalColumns(line), static_cast<std::size_t>(c.columns)) << c.name;
    }
  }
}

// The width is read again at each redraw. Narrower than the lines drawn, the
// terminal may have wrapped them anew, so the lines start afresh below;
// wider, they are redrawn in place; too narrow, each phase gets a line; wide
// enough again, the lines are drawn again.
TEST(BenchDisplayTest, FollowsTheTerminalsWidthAsItChanges) {
  // Finish waits for the writer: nothing is left writing to it.
  auto buffer = std::make_unique<StoppableBuffer>();
  std::ostream out(buffer.get());
  std::ostringstream err;
  std::atomic<int> columns{80};
  TerminalTraits traits;
  traits.size = [&columns] { return TerminalSize{columns.load(), 24}; };
  TerminalScreen screen(80);
  std::size_t fed = 0;
  // Waits for the drawing of the news just told, which shows `part`, and
  // feeds it to the screen; a redraw never wraps (lines per phase may).
  const auto drawn = [&](const std::string& part, bool redrawn = true) {
    ASSERT_TRUE(buffer->WaitForTextAfter(fed, part)) << part;
    const std::string text = buffer->Text();
    const std::size_t wraps = screen.wraps();
    screen.Feed(text.substr(fed));
    if (redrawn) {
      EXPECT_EQ(screen.wraps(), wraps) << text.substr(fed);
    }
    fed = text.size();
  };
  const auto resize = [&](int width) {
    columns = width;
    screen.Resize(static_cast<std::size_t>(width));
  };
  {
    BenchDisplay display(out, true, err, kById, traits);
    display.Show(0, {100, 1952, PHASE_PREPARE});
    display.Show(1, {200, 1952, PHASE_PREPARE});
    display.Show(2, {300, 1952, PHASE_PREPARE});
    drawn("15%");
    const std::size_t rowsAt80 = screen.Lines().size();

    // The width is asked for once the news has come, so each drawing below
    // is made for the width set before it.
    resize(50);
    display.Show(0, {1000, 262154, PHASE_TRANSFER});
    drawn("Transferring");
    EXPECT_EQ(screen.Lines().size(), rowsAt80 + 3) << "afresh below the lines cut off";
    resize(100);
    display.Show(1, {1000, 262154, PHASE_TRANSFER});
    drawn("Transferring");
    EXPECT_EQ(screen.Lines().size(), rowsAt80 + 3) << "in place";
    resize(20);
    display.Show(2, {1000, 262154, PHASE_TRANSFER});
    drawn("Transferring", false);
    display.Ended(0, "Completed!  The firmware has been updated.");
    drawn("Completed!", false);
    resize(90);
    display.Show(1, {262154, 262154, PHASE_TRANSFER});
    drawn("100%");
    display.Finish(OutputPatience{}, std::nullopt);
  }
  const std::size_t wraps = screen.wraps();
  screen.Feed(buffer->Text().substr(fed));
  EXPECT_EQ(screen.wraps(), wraps);
  EXPECT_EQ(screen.notUnderstood(), 0u);
  EXPECT_EQ(LastLines(screen, 3),
            (std::vector<std::string>{
                "/dev/serial/by...USB_UART_A10K5XYZ-if00-port0  Completed!  The firmware has been "
                "updated.",
                "/dev/serial/by...USB_UART_A10K6ABC-if00-port0  Transferring the firmware...       "
                "   100%",
                "/dev/serial/by...USB_UART_B20Q1DEF-if00-port0  Transferring the firmware...       "
                "     0%"}))
      << buffer->Text();
  // Each port's line per phase, where the terminal was too narrow for them.
  const std::string text = buffer->Text();
  for (const char* line :
       {"Transferring the firmware...\n", "Completed!  The firmware has been updated.\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace selkin
