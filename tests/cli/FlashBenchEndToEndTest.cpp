// A bench of radios: the real selkin-flash program updates several simulated
// radios at once, each on a pseudo-terminal of its own, through the real
// POSIX driver.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FlashChild.h"
#include "engine/FirmwareImages.h"
#include "engine/ResultCodes.h"
#include "serial/PosixSerialDriver.h"
#include "sim/PtyRadioServer.h"
#include "sim/RadioOptions.h"

namespace selkin {
namespace {

class FlashBenchTest : public ::testing::Test {
 protected:
  void StartRadios(const std::vector<sim::RadioOptions>& radios) {
    for (const sim::RadioOptions& options : radios) {
      radios_.push_back(std::make_unique<sim::PtyRadioServer>(options));
      std::string error;
      ASSERT_TRUE(radios_.back()->Start(&error)) << error;
      paths_.push_back(radios_.back()->DevicePath());
    }
  }
  std::vector<std::string> PortArgs() const {
    std::vector<std::string> args;
    for (const std::string& path : paths_) {
      args.push_back("--port");
      args.push_back(path);
    }
    return args;
  }
  // The table row of `port` after the run.
  static std::string RowOf(const std::string& out, const std::string& port) {
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind(port + "  ", 0) == 0 && Contains(line, " 0x")) return line;
    }
    return "";
  }
  void ExpectPortFree(const std::string& path) {
    PosixSerialDriver again([path](const char*) { return path; });
    const PortHandle port = again.OpenPort("COM1", false);
    EXPECT_NE(port, INVALID_HANDLE_VALUE) << path << " is still held";
    if (port != INVALID_HANDLE_VALUE) again.ClosePort(port);
  }
  void TearDown() override {
    for (auto& radio : radios_) radio->Stop();
  }

  std::vector<std::unique_ptr<sim::PtyRadioServer>> radios_;
  std::vector<std::string> paths_;
};

// Four radios: the second answers a block with an error, the third vanishes
// (its pseudo-terminal goes away) mid-update. The other two are verified, each
// outcome is its own, the exit status is the first failure's code, and every
// port that still exists is given back.
TEST_F(FlashBenchTest, FaultsStayWithTheirRadioAndTheFirstFailureIsTheStatus) {
  sim::RadioOptions erring;
  erring.faults.push_back(sim::Fault::Error(sim::ReplyPoint::kBlock, 0x11, 5));
  StartRadios({{}, erring, {}, {}});
  std::vector<std::string> args = PortArgs();
  for (const char* more : {"--rate", "115200", "--yes"}) args.push_back(more);
  FlashProcess process(args);
  ASSERT_TRUE(process.started());
  // The third radio vanishes once it has taken some of the image.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (radios_[2]->CurrentSession().bytesReceived < 20000 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  radios_[2]->Stop();
  const ProgramRun run = process.Finish();

  EXPECT_EQ(run.exitStatus, 0x11) << run.out << run.err;
  const auto& image = EmbeddedImages().firmware;
  const std::vector<std::uint8_t> written(image.begin(), image.end());
  for (std::size_t verified : {0u, 3u}) {
    EXPECT_TRUE(Contains(RowOf(run.out, paths_[verified]),
                         "Completed!  The firmware has been updated.  0x00 (0)"))
        << run.out;
    EXPECT_EQ(radios_[verified]->Flash(), written);
  }
  const std::string erred = RowOf(run.out, paths_[1]);
  EXPECT_TRUE(Contains(erred, "0x11 (17)")) << run.out;
  EXPECT_TRUE(Contains(erred, "the radio answered with its error code 0x11")) << run.out;
  const std::string vanished = RowOf(run.out, paths_[2]);
  EXPECT_TRUE(Contains(vanished, "0x99 (153)") || Contains(vanished, "0x93 (147)")) << run.out;
  EXPECT_FALSE(Contains(vanished, "Completed")) << run.out;
  // The steps back to normal mode, once.
  const std::string steps = "To return the Selkin to normal mode";
  ASSERT_TRUE(Contains(run.out, steps)) << run.out;
  EXPECT_EQ(run.out.find(steps), run.out.rfind(steps)) << run.out;
  for (std::size_t still : {0u, 1u, 3u}) ExpectPortFree(paths_[still]);
}

// Ctrl-C cancels every radio's update; each port is given back and the
// status is the cancel's.
TEST_F(FlashBenchTest, CtrlCCancelsEveryRadioAndGivesEveryPortBack) {
  sim::RadioOptions paced;
  paced.pace = true;  // the boot-program upload alone then takes seconds
  StartRadios({paced, paced, paced, paced});
  std::vector<std::string> args = PortArgs();
  args.push_back("--yes");
  FlashProcess process(args);
  ASSERT_TRUE(process.started());
  ASSERT_TRUE(process.WaitForOutput(paths_.back() + "  Preparing to transfer the firmware...\n",
                                    std::chrono::seconds(30)));
  process.Signal(SIGINT);
  const ProgramRun run = process.Finish();
  EXPECT_EQ(run.exitStatus, ERR_CANCELLED) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "Cancelling: waiting for every update")) << run.out;
  for (const std::string& path : paths_) {
    EXPECT_TRUE(Contains(RowOf(run.out, path), "0x92 (146)")) << run.out;
    ExpectPortFree(path);
  }
}

}  // namespace
}  // namespace selkin
