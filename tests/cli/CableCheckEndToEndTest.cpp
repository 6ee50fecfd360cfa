// selkin-flash --check-cable against a looped cable: the simulated radio's
// server in its loopback form on a pseudo-terminal, through the real POSIX
// driver. Each run takes its real line time, so there is one per fault.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "FlashChild.h"
#include "PtyRadioTest.h"
#include "cli/cable/CableReport.h"
#include "sim/PtyRadioServer.h"
#include "sim/RadioOptions.h"

namespace selkin {
namespace {

class CableCheckEndToEndTest : public PtyRadioTest {
 protected:
  ProgramRun CheckLoop(sim::RadioOptions options) {
    options.loopback = true;
    StartRadio(options);
    return RunFlash({"--check-cable", "--port", path_});
  }
};

TEST_F(CableCheckEndToEndTest, AGoodCablePassesEveryRateAndTellsTheUpdateTime) {
  const ProgramRun run = CheckLoop({});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  for (const char* row : {"  115200  ok\n", "  57600   ok\n", "  38400   ok\n", "  19200   ok\n",
                          "  9600    ok\n", "  4800    ok\n", "  2400    ok\n"}) {
    EXPECT_TRUE(Contains(run.out, row)) << row << run.out;
  }
  EXPECT_TRUE(Contains(run.out, "turnaround at 115200")) << run.out;
  EXPECT_TRUE(Contains(run.out,
                       "The cable and adapter work at every rate; an update at 115200 "
                       "will take about "))
      << run.out;
  // No firmware goes out, so a stand-in build asks nothing and refuses nothing.
  EXPECT_EQ(run.err, "");
}

TEST_F(CableCheckEndToEndTest, AnOpenCableGetsNothingBackAtAnyRate) {
  sim::RadioOptions options;
  options.silent = true;
  const ProgramRun run = CheckLoop(options);
  EXPECT_EQ(run.exitStatus, kExitCableNoUpdate) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "  115200  nothing came back\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "  2400    nothing came back\n")) << run.out;
  EXPECT_TRUE(Contains(run.out,
                       "Nothing came back at any rate: join the pins at the radio end, "
                       "or check that this is the adapter's port.\n"))
      << run.out;
  EXPECT_FALSE(Contains(run.out, "turnaround")) << run.out;
}

TEST_F(CableCheckEndToEndTest, BytesWrongAboveARateNameTheRateToChoose) {
  sim::RadioOptions options;
  options.garbledRates = {57600, 115200};
  const ProgramRun run = CheckLoop(options);
  EXPECT_EQ(run.exitStatus, kExitCableSomeRates) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "  115200  16 of 64 bytes wrong\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "  57600   16 of 64 bytes wrong\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "  38400   ok\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "turnaround at 38400")) << run.out;
  EXPECT_TRUE(Contains(run.out,
                       "Bytes come back wrong above 38400: choose --rate 38400. An update "
                       "at 38400 will take about "))
      << run.out;
}

// Behind an adapter whose timer holds the echoes up to 600 ms, each rate's
// echoes come after its window: they still belong to it, come back right, and say how
// late; the conclusion is that the rate match could not take the radio's
// answer.
TEST_F(CableCheckEndToEndTest, ALateLoopIsToldLateAtEveryRateAndRunsNoUpdate) {
  sim::RadioOptions options;
  options.latency = std::chrono::milliseconds(600);
  const ProgramRun run = CheckLoop(options);
  EXPECT_EQ(run.exitStatus, kExitCableNoUpdate) << run.out << run.err;
  int linkUpLateMs = 0;
  for (const char* rate :
       {"115200  ", "57600   ", "38400   ", "19200   ", "9600    ", "4800    ", "2400    "}) {
    // The adapter's timer counts from its last packet, not from each byte,
    // so at a slow rate some of the line time falls within the 600 ms; still
    // well past every rate's window.
    const std::string row = std::string("  ") + rate + "ok, but came back ";
    const std::size_t at = run.out.find(row);
    ASSERT_NE(at, std::string::npos) << row << run.out;
    const int lateMs = std::stoi(run.out.substr(at + row.size()));
    EXPECT_GT(lateMs, 500) << row << run.out;
    if (std::string_view(rate).starts_with("9600 ")) linkUpLateMs = lateMs;
  }
  EXPECT_FALSE(Contains(run.out, "wrong")) << run.out;
  // The conclusion gives the lateness of the link-up's rate as its row does.
  EXPECT_TRUE(
      Contains(run.out, "\nBytes come back, but " + std::to_string(linkUpLateMs) + " ms late"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "(the rate match at 9600): it would not find the radio."))
      << run.out;
}

}  // namespace
}  // namespace selkin
