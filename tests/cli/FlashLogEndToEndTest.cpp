// The update's log as selkin-flash writes it, end to end against the simulated
// radio on a pseudo-terminal: after a failure in each phase, where --log and
// --no-log send it, and a log that cannot be written, which changes nothing of
// the update.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../updatelog/TempFolder.h"
#include "FlashChild.h"
#include "PtyRadioTest.h"
#include "engine/ResultCodes.h"
#include "sim/PtyRadioServer.h"
#include "sim/RadioOptions.h"
#include "support/PseudoTerminal.h"

namespace selkin {
namespace {

class FlashLogEndToEndTest : public PtyRadioTest {
 protected:
  // selkin-flash with the log folder under `state_`.
  ProgramRun Flash(std::vector<std::string> args) {
    return RunFlash(args, Stdio{.environment = {"XDG_STATE_HOME=" + state_.path().string()}});
  }
  std::filesystem::path Folder() const { return state_.path() / "selkin-update" / "logs"; }
  std::map<std::string, std::string> Logs() const { return FilesIn(Folder()); }

  test::TempFolder state_;
};

const char* const kLogLine = "The update's log, to send to whoever helps you: ";

// A failure in each phase: the log says where it failed and with what code,
// holds the phases up to that one and the trace's last lines before it, and
// standard error names the file.
TEST_F(FlashLogEndToEndTest, AFailureInEachPhaseIsLoggedWithItsTrace) {
  struct Case {
    const char* name;
    sim::RadioOptions radio;
    int status;
    std::vector<std::string> inLog;
    const char* lastPhase;   // the phase it failed in
    const char* notReached;  // a phase it never got to, or nullptr
  };
  sim::RadioOptions silent;
  silent.silent = true;
  sim::RadioOptions programming;
  programming.faults.push_back(sim::Fault::Error(sim::ReplyPoint::kBlock, 0x11, 3));
  sim::RadioOptions verify;
  verify.flashFlip = sim::FlashFlip{.address = 0x100, .mask = 0x01};
  const Case cases[] = {
      {"not detected",
       silent,
       ERR_NOT_DETECTED,
       {"Outcome:        failed\n                Could not detect the Selkin.\n",
        "Result code:    0x91 (145)\n", "] TX 00\n"},
       "Preparing to transfer the firmware...",
       "Transferring the firmware..."},
      {"a radio code while programming",
       programming,
       0x11,
       {"Result code:    0x11 (17), sent by the radio\n", "programming the block at 0x"},
       "Transferring the firmware...",
       "Verifying the firmware..."},
      {"a verify error",
       verify,
       ERR_VERIFY,
       {"Outcome:        failed\n                Verify error.\n",
        "Failed while comparing the block at 0x00000100, byte 0",
        "Advice given: The firmware was written, but what was read back differs"},
       "Verifying the firmware...",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartRadio(c.radio);
    const auto before = Logs();
    const ProgramRun run = Flash({"--port", path_, "--rate", "115200", "--yes"});
    EXPECT_EQ(run.exitStatus, c.status) << run.err;
    auto logs = Logs();
    for (const auto& [name, text] : before) logs.erase(name);
    ASSERT_EQ(logs.size(), 1u);
    const auto& [file, log] = *logs.begin();
    EXPECT_TRUE(Contains(run.err, kLogLine + file + "\n")) << run.err;
    EXPECT_TRUE(Contains(log, "Port:           " + path_ + "\n")) << log;
    for (const std::string& part : c.inLog) EXPECT_TRUE(Contains(log, part)) << part << "\n" << log;
    EXPECT_TRUE(Contains(log, std::string("\n  ") + c.lastPhase)) << log;
    if (c.notReached) {
      EXPECT_FALSE(Contains(log, c.notReached)) << log;
    }
    EXPECT_TRUE(Contains(log, "\nTrace: the last 200 of ")) << log;
  }
}

// --log FILE writes that file and nothing in the folder; --no-log writes none;
// a log that cannot be written is said once on standard error, and the update
// and its exit status are as they would be.
TEST_F(FlashLogEndToEndTest, WhereTheLogGoesAndALogThatCannotBeWritten) {
  const std::filesystem::path named = state_.path() / "radio.log";
  const std::filesystem::path plainFile = state_.path() / "plain";
  std::ofstream(plainFile) << "not a folder";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> environment;          // beside XDG_STATE_HOME, or in its place
    std::optional<std::filesystem::path> written;  // the log file, when one is
    const char* refusal;  // a part of the one line that says it was not written
    // The radio refuses the device select; otherwise (quicker) the port does
    // not exist. Either is a failure, whose log's path would be told.
    bool radio = false;
  };
  const Case cases[] = {
      {"--log FILE", {"--log", named.string()}, {}, named, nullptr},
      {"--no-log", {"--no-log"}, {}, std::nullopt, nullptr},
      {"--log /dev/full", {"--log", "/dev/full"}, {}, std::nullopt, "No space left on device"},
      {"--log into a missing folder",
       {"--log", (state_.path() / "missing" / "radio.log").string()},
       {},
       std::nullopt,
       "could not be written"},
      {"XDG_STATE_HOME a plain file",
       {},
       {"XDG_STATE_HOME=" + plainFile.string()},
       std::nullopt,
       "could not be written",
       true},
      {"a radio's log, --log FILE", {"--log", named.string()}, {}, named, nullptr, true},
  };
  sim::RadioOptions options;
  options.faults.push_back(sim::Fault::Error(sim::ReplyPoint::kDeviceSelect, 0x2A));
  const std::string missing = "/dev/selkin-no-such-port";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.radio) StartRadio(options);
    const std::string code = c.radio ? "0x2A (42), sent by the radio\n" : "0x90 (144)\n";
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    std::vector<std::string> args{"--port", c.radio ? path_ : missing, "--rate", "115200", "--yes",
                                  "--json"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::vector<std::string> environment{"XDG_STATE_HOME=" + state_.path().string()};
    if (!c.environment.empty()) environment = c.environment;
    const ProgramRun run = RunFlash(args, Stdio{.environment = environment});
    EXPECT_EQ(run.exitStatus, c.radio ? 0x2A : ERR_PORT_OPEN) << run.err;
    EXPECT_TRUE(Contains(run.err, "Result code: " + code)) << run.err;
    EXPECT_TRUE(Logs().empty()) << "a log in the folder beside " << c.name;
    if (c.written) {
      const std::string log = ReadWholeFile(c.written->string());
      EXPECT_TRUE(Contains(log, "Result code:    " + code)) << log;
      EXPECT_TRUE(Contains(run.err, kLogLine + c.written->string() + "\n")) << run.err;
      EXPECT_TRUE(Contains(run.out, "\"log\":\"" + c.written->string() + "\"")) << run.out;
      std::filesystem::remove(*c.written, ec);
    } else {
      EXPECT_FALSE(Contains(run.err, kLogLine)) << run.err;
      EXPECT_TRUE(Contains(run.out, "\"log\":null")) << run.out;
    }
    const std::size_t said = run.err.find("selkin-flash: The update log");
    if (c.refusal) {
      ASSERT_NE(said, std::string::npos) << run.err;
      EXPECT_TRUE(Contains(run.err.substr(said), c.refusal)) << run.err;
      EXPECT_EQ(run.err.find("selkin-flash: The update log", said + 1), std::string::npos)
          << "said more than once: " << run.err;
    } else {
      EXPECT_EQ(said, std::string::npos) << run.err;
    }
  }
}

}  // namespace
}  // namespace selkin
