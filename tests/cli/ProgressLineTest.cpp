#include "cli/terminal/ProgressLine.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ResultCodes.h"

namespace selkin {
namespace {

struct Row {
  ProgressSnapshot snapshot;
  const char* line;
};

TEST(ProgressLineTest, RendersPhasePercentAndBarAsTheWindowComputesThem) {
  const Row rows[] = {
      // No phase has begun: nothing to draw.
      {{5, 0, PHASE_TRANSFER}, ""},
      // 1 of 3 is 33 % (truncated), 9 of 30 bar cells.
      {{1, 3, PHASE_PREPARE},
       "Preparing to transfer the firmware...  33% [#########.....................]"},
      // Link-up runs past its maximum: capped at 100 %.
      {{2500, 1952, PHASE_PREPARE},
       "Preparing to transfer the firmware... 100% [##############################]"},
      {{131076, 262154, PHASE_TRANSFER},
       "Transferring the firmware...           49% [##############................]"},
      {{0, 3073, PHASE_VERIFY},
       "Verifying the firmware...               0% [..............................]"},
      // An id without a text empties the phase text; the percentage still moves.
      {{1, 2, 4}, "                                       50% [###############...............]"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RenderProgressLine(row.snapshot), row.line)
        << row.snapshot.position << "/" << row.snapshot.maximum << " phase " << row.snapshot.phase;
  }
}

TEST(ProgressLineTest, EveryLineOfAPhaseHasTheSameWidth) {
  const std::size_t width = RenderProgressLine({0, 1, PHASE_PREPARE}).size();
  for (std::int16_t phase : {PHASE_PREPARE, PHASE_TRANSFER, PHASE_VERIFY, std::int16_t{0}}) {
    for (std::uint32_t position : {0u, 7u, 50u, 100u, 1000u}) {
      EXPECT_EQ(RenderProgressLine({position, 100, phase}).size(), width);
    }
  }
}

}  // namespace
}  // namespace selkin
