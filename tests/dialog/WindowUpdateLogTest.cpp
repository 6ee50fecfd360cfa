// The window's logs for real: the dialog's logic with a fake window, a real
// engine on the in-process simulated radio, and WindowUpdateLog writing each
// update's log into a folder of the test's own, as it does into the user's.
#include <gmock/gmock.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../updatelog/TempFolder.h"
#include "FakeDialogView.h"
#include "dialog/DialogIds.h"
#include "dialog/UpdateDialogCore.h"
#include "dialog/WindowUpdateLog.h"
#include "engine/FirmwareImages.h"
#include "engine/ResultCodes.h"
#include "sim/SimSerialDriver.h"
#include "support/PortDoubles.h"
#include "words/DialogTexts.h"
#include "words/PhaseTexts.h"

namespace selkin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sim::Fault;
using sim::RadioOptions;
using sim::ReplyPoint;
using test::FakeView;
using test::Lines;
using ::testing::HasSubstr;
using ::testing::Not;

// The log folder's facts with XDG_STATE_HOME at `state`.
LogSystem StateAt(const fs::path& state) {
  LogSystem system;
  system.folders.environment = [state](const char* name) -> std::optional<fs::path> {
    if (std::string(name) == "XDG_STATE_HOME") return state;
    return std::nullopt;
  };
  system.folders.account = [] { return std::optional<fs::path>(); };
  return system;
}

// Holds the worker in each of its phase pauses (before the transfer, before
// the verify, after it) until the test has let the window's progress timer tick
// there: an in-process update runs through a phase faster than a tick, and
// this way each phase is seen once, as a real one is seen many times.
class TickAtEachPause final : public Sleeper {
 public:
  // The boot upload's own short pauses take no time.
  void Sleep(std::chrono::milliseconds) override {}
  void SleepUnlessWoken(std::chrono::milliseconds, const WakeSignal&) override {
    std::unique_lock<std::mutex> lock(mutex_);
    const int pause = ++asked_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return answered_ >= pause || open_; });
  }
  // On the test's thread: when the worker waits in a pause, runs `tick` (the
  // pause's number, from 1) and lets the worker go on. False when none waits.
  bool AnswerPause(const std::function<void(int pause)>& tick) {
    int pause = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (answered_ >= asked_) return false;
      pause = answered_ + 1;
    }
    tick(pause);
    std::lock_guard<std::mutex> lock(mutex_);
    answered_ = pause;
    changed_.notify_all();
    return true;
  }
  // No pause holds the worker any more.
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int asked_ = 0;
  int answered_ = 0;
  bool open_ = false;
};

// One window on the simulated radio as COM1, its logs under `state`.
struct WindowRig {
  WindowRig(RadioOptions options, const fs::path& state) : radio(std::move(options), "COM1") {
    WindowLogSettings settings;
    settings.toolVersion = "selkin-update (test)";
    settings.resolver = [](const char* port) {
      return std::string(port) == "COM1" ? std::string("/dev/ttyTEST0") : std::string();
    };
    settings.describe = [](const std::string& device) {
      PortDeviceInfo info;
      info.device = device;
      info.driver = "fake_sio";
      info.manufacturer = "Maker";
      info.product = "Test Adapter";
      info.latencyTimerMs = 16;
      return info;
    };
    settings.system = StateAt(state);
    auto made = std::make_unique<WindowUpdateLog>(radio, std::move(settings));
    log = made.get();
    auto engine = std::make_unique<CFlashWriter>(log->EngineDriver(), pauses);
    writer = engine.get();
    core = std::make_unique<UpdateDialogCore>(view, radio, std::move(engine), std::move(made));
    core->OnInitDialog();
  }

  ~WindowRig() { pauses.Open(); }

  // Update, OK, then a tick of the progress timer in each of the worker's
  // pauses, until its message, which is handled; `atPause` runs after each
  // pause's tick. False when no message came.
  bool RunUpdate(const std::function<void(int pause)>& atPause = {}) {
    view.answers = {IDOK};
    core->OnBtnUpdate();
    for (int wait = 0; wait < 30000; ++wait) {
      if (pauses.AnswerPause([&](int pause) {
            core->OnTimer(TIMER_PROGRESS);
            if (atPause) atPause(pause);
          })) {
        continue;
      }
      if (const auto message = view.TakePosted(2ms)) {
        core->OnMessage(message->first, message->second);
        return true;
      }
    }
    return false;
  }

  // How the last update's log was written, once it has been.
  LogOutcome Written() {
    const std::optional<LogOutcome> outcome = log->LastTicket().Wait(20s);
    return outcome.value_or(LogOutcome{});
  }

  Lines BoxTexts() const {
    Lines texts;
    for (const auto& box : view.boxes) texts.push_back(box.text);
    return texts;
  }

  sim::SimSerialDriver radio;
  TickAtEachPause pauses;
  FakeView view;
  WindowUpdateLog* log = nullptr;
  CFlashWriter* writer = nullptr;
  std::unique_ptr<UpdateDialogCore> core;
};

std::vector<fs::path> LogsIn(const fs::path& folder) {
  std::vector<fs::path> logs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) logs.push_back(entry.path());
  std::sort(logs.begin(), logs.end());
  return logs;
}

// What every log of the window says of the window, the port and the rates.
void ExpectWindowsHeader(const std::string& text, const CFlashWriter& writer) {
  EXPECT_THAT(text, HasSubstr("Tool:           selkin-update (test)\n"));
  EXPECT_THAT(text, HasSubstr("Image:          " + LoggedImageIdentity() + "\n"));
  EXPECT_THAT(text, HasSubstr("Port:           COM1\n"));
  EXPECT_THAT(text, HasSubstr("Device:         /dev/ttyTEST0\n"));
  EXPECT_THAT(text, HasSubstr("Adapter:        Test Adapter by Maker, driver fake_sio, latency "
                              "timer 16 ms\n"));
  EXPECT_THAT(text, HasSubstr("Rate asked for: Auto\n"));
  ASSERT_NE(writer.WorkingRate(), 0u);
  EXPECT_THAT(text,
              HasSubstr("Rate used:      " + std::to_string(writer.WorkingRate()) + " bit/s\n"));
}

TEST(WindowUpdateLogTest, EachUpdateLeavesALogAndTheRadioGetsEveryByteAsWithout) {
  test::TempFolder state;
  WindowRig rig(RadioOptions{}, state.path());
  const fs::path folder = state.path() / "selkin-update" / "logs";

  for (int update = 1; update <= 2; ++update) {
    SCOPED_TRACE(update);
    rig.view.boxes.clear();
    ASSERT_TRUE(rig.RunUpdate());
    EXPECT_EQ(rig.BoxTexts(), (Lines{kConfirmText, kCompletedText, kNormalModeText}));
    const LogOutcome written = rig.Written();
    ASSERT_EQ(written.kind, LogOutcome::Kind::kWritten) << written.failure;
    EXPECT_EQ(written.path.parent_path(), folder);
    EXPECT_EQ(LogsIn(folder).size(), static_cast<std::size_t>(update));

    const std::string text = test::ReadWhole(written.path);
    ExpectWindowsHeader(text, *rig.writer);
    for (std::int16_t phase : {PHASE_PREPARE, PHASE_TRANSFER, PHASE_VERIFY}) {
      EXPECT_THAT(text, HasSubstr(std::string("  ") + PhaseTextFor(phase))) << phase;
    }
    EXPECT_THAT(text, HasSubstr("Outcome:        succeeded\n"));
    EXPECT_THAT(text, HasSubstr("Result code:    0x00 (0)\n"));
    EXPECT_THAT(text, Not(HasSubstr("Trace:")));

    // The radio saw a sound update, every byte of it.
    EXPECT_TRUE(rig.radio.Violations().empty());
    const auto image = EmbeddedImages().firmware;
    const auto& flash = rig.radio.Radio().Flash();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin(), flash.end()));
  }
  // The folder was made for the user alone.
  struct stat status {};
  ASSERT_EQ(stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // Nothing was said about the logs.
  EXPECT_FALSE(rig.log->TakeFailureNotice().has_value());
}

struct FailedUpdate {
  const char* name;
  std::vector<Fault> faults;
  bool cancelAtFirstPause;  // as the transfer begins
  const char* outcome;
  const char* code;
  bool reachedVerify;
};

// After a failure the log says where, and ends with the trace before it.
TEST(WindowUpdateLogTest, AFailureOrACancelIsLoggedWithTheTraceBeforeIt) {
  const FailedUpdate rows[] = {
      {"an error reply to a block",
       {Fault::Error(ReplyPoint::kBlock, 0x2A, 3)},
       false,
       "Outcome:        failed\n",
       "Result code:    0x2A (42), sent by the radio\n",
       false},
      {"a wrong byte read back",
       {Fault::BadChecksum(ReplyPoint::kRead, 2)},
       false,
       "Outcome:        failed\n",
       "Result code:    0x99 (153)\n",
       true},
      {"cancelled as the transfer begins",
       {},
       true,
       "Outcome:        cancelled\n",
       "Result code:    0x92 (146)\n",
       false},
  };
  for (const FailedUpdate& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempFolder state;
    RadioOptions options;
    options.faults = row.faults;
    WindowRig rig(options, state.path());
    ASSERT_TRUE(rig.RunUpdate([&](int pause) {
      if (row.cancelAtFirstPause && pause == 1) rig.core->OnBtnCancel();
    }));
    const LogOutcome written = rig.Written();
    ASSERT_EQ(written.kind, LogOutcome::Kind::kWritten) << written.failure;
    const std::string text = test::ReadWhole(written.path);

    ExpectWindowsHeader(text, *rig.writer);
    EXPECT_THAT(text, HasSubstr(row.outcome));
    EXPECT_THAT(text, HasSubstr(row.code));
    EXPECT_THAT(text, HasSubstr(PhaseTextFor(PHASE_PREPARE)));
    EXPECT_THAT(text, HasSubstr(PhaseTextFor(PHASE_TRANSFER)));
    EXPECT_EQ(text.find(PhaseTextFor(PHASE_VERIFY)) != std::string::npos, row.reachedVerify);
    EXPECT_THAT(text, HasSubstr("Trace: the last 200 of "));
    // The trace ends where the update did: the port closed.
    EXPECT_THAT(text, HasSubstr("close"));
  }
}

// A log folder that cannot be made (XDG_STATE_HOME under a plain file) leaves
// the update as it would be; the log item says so once, then that the folder
// cannot be made, and opens nothing.
TEST(WindowUpdateLogTest, AFolderThatCannotBeWrittenIsSaidOnceByTheLogItem) {
  test::TempFolder temp;
  const fs::path plain = temp.path() / "plain";
  test::WriteWhole(plain, "not a folder");
  WindowRig rig(RadioOptions{}, plain / "state");

  ASSERT_TRUE(rig.RunUpdate());
  EXPECT_EQ(rig.BoxTexts(), (Lines{kConfirmText, kCompletedText, kNormalModeText}));
  const LogOutcome written = rig.Written();
  ASSERT_EQ(written.kind, LogOutcome::Kind::kNotWritten);
  const std::string notMade =
      std::string(kLogFolderNotMadeText) + plain.string() + " is not a folder.";

  rig.view.boxes.clear();
  rig.core->OnSysCommand(IDM_SHOWLOGS);
  EXPECT_EQ(rig.BoxTexts(), (Lines{written.failure, notMade}));
  EXPECT_THAT(written.failure, HasSubstr(plain.string()));
  rig.view.boxes.clear();
  rig.core->OnSysCommand(IDM_SHOWLOGS);
  EXPECT_EQ(rig.BoxTexts(), Lines{notMade});
  EXPECT_TRUE(rig.view.opened.empty());
  for (const auto& box : rig.view.boxes) EXPECT_EQ(box.caption, "Orvane Selkin Update");
}

// Before any update the folder is not there: the item makes it, then opens it.
TEST(WindowUpdateLogTest, TheLogItemMakesTheFolderBeforeOpeningIt) {
  test::TempFolder state;
  WindowRig rig(RadioOptions{}, state.path());
  const fs::path folder = state.path() / "selkin-update" / "logs";
  ASSERT_FALSE(fs::exists(folder));
  rig.core->OnSysCommand(IDM_SHOWLOGS);
  EXPECT_TRUE(rig.view.boxes.empty());
  EXPECT_EQ(rig.view.opened, std::vector<fs::path>{folder});
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(LogsIn(folder).empty());
}

}  // namespace
}  // namespace selkin
