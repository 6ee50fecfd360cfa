#include "cli/ProgressDisplay.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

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
  // Appended piece by piece: GCC 12 at -O2 warns (-Wrestrict) on "literal" + a
  // temporary string.
  std::string expected = "\r";
  expected += RenderProgressLine({976, 1952, PHASE_PREPARE});
  expected += "\r";
  expected += RenderProgressLine({262154, 262154, PHASE_TRANSFER});
  expected += "\n";
  EXPECT_EQ(out.str(), expected);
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
