#include "cli/ProgressDisplay.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/ResultCodes.h"

namespace selkin {
namespace {

TEST(ProgressDisplayTest, TerminalRedrawsOneLineAndClosesItBeforeTheOutcome) {
  std::ostringstream out;
  ProgressDisplay display(out, true);
  display.Show({0, 0, 0});  // before the first phase: nothing
  display.Show({976, 1952, PHASE_PREPARE});
  display.Show({262154, 262154, PHASE_TRANSFER});
  display.Finish();
  display.Show({1, 3073, PHASE_VERIFY});  // a tick already on its way: ignored
  EXPECT_EQ(out.str(), "\r" + RenderProgressLine({976, 1952, PHASE_PREPARE}) + "\r" +
                           RenderProgressLine({262154, 262154, PHASE_TRANSFER}) + "\n");
}

TEST(ProgressDisplayTest, WithoutATerminalEachPhaseGetsOneLine) {
  std::ostringstream out;
  ProgressDisplay display(out, false);
  display.Show({0, 0, PHASE_PREPARE});
  display.Show({10, 1952, PHASE_PREPARE});
  display.Show({1900, 1952, PHASE_PREPARE});
  display.Show({0, 262154, PHASE_TRANSFER});
  display.Note("Cancelling");
  display.Show({90, 262154, PHASE_TRANSFER});
  display.Finish();
  EXPECT_EQ(out.str(),
            "Preparing to transfer the firmware...\n"
            "Transferring the firmware...\n"
            "Cancelling\n");
}

}  // namespace
}  // namespace selkin
