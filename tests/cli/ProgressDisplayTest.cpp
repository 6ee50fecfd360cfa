#include "cli/terminal/ProgressDisplay.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "StoppableBuffer.h"
#include "TerminalScreen.h"
#include "engine/ResultCodes.h"

namespace selkin {
namespace {

using namespace std::chrono_literals;

TEST(ProgressDisplayTest, TerminalRedrawsOneLineAndClosesItBeforeTheOutcome) {
  std::ostringstream out;
  std::ostringstream err;
  ProgressDisplay display(out, true, err);
  display.Show({0, 0, 0});  // before the first phase: nothing
  display.Show({976, 1952, PHASE_PREPARE});
  display.Show({262154, 262154, PHASE_TRANSFER});
  EXPECT_TRUE(display.Finish());
  display.Show({1, 3073, PHASE_VERIFY});  // a tick already on its way: ignored
  TerminalScreen screen(80);
  screen.Feed(out.str());
  EXPECT_EQ(screen.Lines(),
            std::vector<std::string>{RenderProgressLine({262154, 262154, PHASE_TRANSFER})})
      << out.str();
  EXPECT_EQ(screen.wraps(), 0u);
  EXPECT_EQ(screen.notUnderstood(), 0u);
  EXPECT_EQ(out.str().back(), '\n') << "the outcome would follow on the progress line";
  EXPECT_EQ(err.str(), "");
}

// The line of one radio fits the terminal as a bench's lines do: the bar
// shortened, then left out, then the phase text cut; too narrow even for
// that, each phase gets a line. A note stays above the line.
TEST(ProgressDisplayTest, TheLineFitsTheTerminalsWidth) {
  const struct {
    int columns;
    std::vector<std::string> screen;
  } cases[] = {
      {80,
       {"Cancelling",
        "Transferring the firmware...           49% [##############................]"}},
      {72,
       {"Cancelling", "Transferring the firmware...           49% [############..............]"}},
      {50, {"Cancelling", "Transferring the firmware...           49%"}},
      {30, {"Cancelling", "Transferring the firm...  49%"}},
      // A line per phase, wrapped by the terminal: the note, and where the
      // update is now (the preparation too, when a drawing came between).
      {18, {"Cancelling", "Transferring the f", "irmware..."}},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    {
      TerminalTraits traits;
      traits.size = [columns = c.columns] { return TerminalSize{columns, 24}; };
      ProgressDisplay display(out, true, err, traits);
      display.Show({976, 1952, PHASE_PREPARE});
      display.Note("Cancelling");
      display.Show({131076, 262154, PHASE_TRANSFER});
      display.Finish();
    }
    TerminalScreen screen(static_cast<std::size_t>(c.columns));
    screen.Feed(out.str());
    const std::vector<std::string> lines = screen.Lines();
    ASSERT_GE(lines.size(), c.screen.size()) << out.str();
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - static_cast<long>(c.screen.size()), lines.end()),
        c.screen)
        << c.columns << ":\n"
        << out.str();
    EXPECT_EQ(screen.notUnderstood(), 0u) << c.columns;
    if (c.columns >= 19) {
      EXPECT_EQ(lines.size(), c.screen.size()) << out.str();
      EXPECT_EQ(screen.wraps(), 0u) << c.columns;
    } else {
      EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << out.str();
    }
  }
}

TEST(ProgressDisplayTest, WithoutATerminalEachPhaseGetsOneLine) {
  std::ostringstream out;
  std::ostringstream err;
  ProgressDisplay display(out, false, err);
  display.Show({0, 0, PHASE_PREPARE});
  display.Show({10, 1952, PHASE_PREPARE});
  display.Show({1900, 1952, PHASE_PREPARE});
  display.Show({0, 262154, PHASE_TRANSFER});
  display.Note("Cancelling");
  display.Show({90, 262154, PHASE_TRANSFER});
  EXPECT_TRUE(display.Finish());
  EXPECT_EQ(out.str(),
            "Preparing to transfer the firmware...\n"
            "Transferring the firmware...\n"
            "Cancelling\n");
}

// Show and Note return at once while the output is stopped; the redraws that
// piled up meanwhile come out as the newest one; a failure's outcome is not
// held back by the stopped output.
TEST(ProgressDisplayTest, AStoppedOutputHoldsUpNoTickAndNoNote) {
  // Never destroyed: a writer left stuck in its write may still use them, and
  // nothing orders its end before the end of the process.
  static auto* const stoppable = new StoppableBuffer;
  static auto* const stream = new std::ostream(stoppable);
  StoppableBuffer& buffer = *stoppable;
  std::ostream& out = *stream;
  std::ostringstream err;
  auto display = std::make_unique<ProgressDisplay>(out, true, err);
  buffer.Stop();
  display->Show({1, 100, PHASE_TRANSFER});
  ASSERT_TRUE(buffer.WaitForBlockedWriter());

  std::future<void> ticks = std::async(std::launch::async, [&] {
    for (std::uint32_t p = 2; p <= 100; ++p) display->Show({p, 100, PHASE_TRANSFER});
    display->Note("Cancelling");
    display->Show({50, 100, PHASE_VERIFY});
  });
  ASSERT_EQ(ticks.wait_for(30s), std::future_status::ready) << "a tick waited for the output";

  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(display->Finish(50ms));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
  display.reset();

  // Let go, the writer draws the newest news and ends on its own.
  buffer.Go();
  ASSERT_TRUE(buffer.WaitForText(RenderProgressLine({50, 100, PHASE_VERIFY}) + "\n"));
  TerminalScreen screen(80);
  screen.Feed(buffer.Text());
  EXPECT_EQ(screen.Lines(),
            (std::vector<std::string>{"Cancelling", RenderProgressLine({50, 100, PHASE_VERIFY})}))
      << buffer.Text();
  // The drawing the output held, then one for all that came meanwhile.
  EXPECT_EQ(buffer.Writes(), 2);
  EXPECT_EQ(err.str(), "");
}

TEST(ProgressDisplayTest, AnOutputThatFailsIsReportedOnceAndTheRestDropped) {
  StoppableBuffer buffer(ENOSPC);
  std::ostream out(&buffer);
  std::ostringstream err;
  ProgressDisplay display(out, false, err);
  display.Show({1, 1952, PHASE_PREPARE});
  display.Note("Cancelling");
  display.Show({1, 262154, PHASE_TRANSFER});
  EXPECT_TRUE(display.Finish());
  EXPECT_GE(buffer.Writes(), 1);
  EXPECT_EQ(err.str(),
            "selkin-flash: the progress cannot be written: No space left on device; the update "
            "goes on\n");
}

}  // namespace
}  // namespace selkin
