#include "cli/terminal/ProgressDisplay.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <mutex>
#include <sstream>
#include <string>

#include "StoppableBuffer.h"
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
  // Appended piece by piece: GCC 12 at -O2 warns (-Wrestrict) on "literal" + a
  // temporary string.
  std::string last = "\r";
  last += RenderProgressLine({262154, 262154, PHASE_TRANSFER});
  last += "\n";
  std::string both = "\r";
  both += RenderProgressLine({976, 1952, PHASE_PREPARE});
  both += last;
  // The first redraw may have been replaced by the second before it was written.
  EXPECT_TRUE(out.str() == both || out.str() == last) << out.str();
  EXPECT_EQ(err.str(), "");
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

  // Let go, the writer writes what was queued and ends on its own.
  buffer.Go();
  ASSERT_TRUE(
      buffer.WaitForText("Cancelling\n\r" + RenderProgressLine({50, 100, PHASE_VERIFY}) + "\n"));
  std::string expected = "\r";
  expected += RenderProgressLine({1, 100, PHASE_TRANSFER});
  expected += "\r";
  expected += RenderProgressLine({100, 100, PHASE_TRANSFER});
  expected += "\nCancelling\n\r";
  expected += RenderProgressLine({50, 100, PHASE_VERIFY});
  expected += "\n";
  EXPECT_EQ(buffer.Text(), expected);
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
