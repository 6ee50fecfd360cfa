// The dialog's logic against a fake window: what each state enables, the flows
// from Update to the outcome boxes, the progress shown, the engine's timers and
// messages from the worker's thread, closing and the window menu. A real engine
// runs on a port that discovery can probe and the worker cannot open, so every
// update it starts ends at once with "Failed to open serial port.".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FakeDialogView.h"
#include "dialog/DialogIds.h"
#include "dialog/DialogLog.h"
#include "dialog/DialogView.h"
#include "dialog/UpdateDialogCore.h"
#include "engine/FirmwareImages.h"
#include "engine/ResultCodes.h"
#include "serial/PortTables.h"
#include "support/FakeProbeDriver.h"
#include "support/PortDoubles.h"
#include "words/DialogTexts.h"

namespace selkin {
namespace {

using test::FakeView;
using test::InstantSleeper;
using test::kPortBusy;
using test::Lines;
using test::ProbeOnlyDriver;

constexpr const char* kTitle = "Orvane Selkin Update";
constexpr const char* kPortOpenFailed = "Failed to open serial port.";
constexpr const char* kCommunication = "The communication error occurred.";
constexpr const char* kUnexpected = "The unexpected error occurred.";

// The engine with its two flags in view.
class ObservedWriter final : public CFlashWriter {
 public:
  using CFlashWriter::CFlashWriter;
  bool CancelRaised() const { return m_bCancel.load() != 0; }
  bool TimeoutRaised() const { return m_bTimeout.load() != 0; }
};

// The log item is enabled in both states.
const Lines kIdle = {
    "1 enabled",          "1001 enabled",       "1002 enabled",      "1004 enabled",
    "1005 disabled",      "1006 enabled",       "1008 disabled",     "default 1004",
    "focus 1004",         "progress 0",         "phase ''",          "percent ''",
    "menu Close enabled", "menu About enabled", "menu Logs enabled",
};
const Lines kUpdating = {
    "1 disabled",   "1001 disabled", "1002 disabled",     "1004 disabled",     "1005 enabled",
    "1006 enabled", "1008 enabled",  "default 1005",      "focus 1005",        "progress 0",
    "phase ''",     "percent ''",    "menu Close grayed", "menu About grayed", "menu Logs enabled",
};

// What the dialog asks of its log, as lines, and what the log answers.
struct LogRecord {
  Lines calls;  // "begin COM1 Auto", "phase 2" (each new one), "note ...", "finish 146", "abandon"
  FailureDetail detail;             // of the last finish
  std::uint32_t rateUsed = 0;       // of the last finish
  std::deque<std::string> notices;  // TakeFailureNotice gives each once
  std::string folderFailure;        // what ReadyFolder answers; "" for a folder that is there
  std::filesystem::path folder = "/home/user/.local/state/selkin-update/logs";
  int foldersReadied = 0;
};

class FakeLog final : public DialogLog {
 public:
  explicit FakeLog(LogRecord& record) : record_(record) {}
  void Begin(const std::string& port, const std::string& rate) override {
    lastPhase_ = 0;
    record_.calls.push_back("begin " + port + " " + rate);
  }
  void Abandon() override { record_.calls.push_back("abandon"); }
  void Note(const std::string& text) override { record_.calls.push_back("note " + text); }
  void ObservePhase(std::int16_t phase) override {
    if (phase == lastPhase_) return;
    lastPhase_ = phase;
    record_.calls.push_back("phase " + std::to_string(phase));
  }
  void Finish(int result, const FailureDetail& detail, std::uint32_t rateUsed) override {
    record_.calls.push_back("finish " + std::to_string(result));
    record_.detail = detail;
    record_.rateUsed = rateUsed;
  }
  void WaitWritten(std::chrono::milliseconds /*patience*/) override {
    record_.calls.push_back("wait written");
  }
  std::optional<std::string> TakeFailureNotice() override {
    if (record_.notices.empty()) return std::nullopt;
    std::string notice = record_.notices.front();
    record_.notices.pop_front();
    return notice;
  }
  std::string ReadyFolder(std::filesystem::path& folder) override {
    ++record_.foldersReadied;
    if (record_.folderFailure.empty()) folder = record_.folder;
    return record_.folderFailure;
  }

 private:
  LogRecord& record_;
  std::int16_t lastPhase_ = 0;
};

struct Rig {
  // `realPorts`: the ports are serial devices, which may lead to a real radio;
  // otherwise a program is at their other end. `logged`: the dialog keeps a
  // log of its updates (a fake one, recorded in `log`).
  explicit Rig(std::map<std::string, std::uint32_t> ports, bool realPorts = false,
               bool logged = true)
      : driver(std::move(ports)) {
    driver.realPorts = realPorts;
    auto engine = std::make_unique<ObservedWriter>(driver, sleeper);
    writer = engine.get();
    core = std::make_unique<UpdateDialogCore>(view, driver, std::move(engine),
                                              logged ? std::make_unique<FakeLog>(log) : nullptr);
  }

  // From Idle, starts an update that is running (or has posted its end, not yet
  // handled).
  void StartUpdate() {
    view.answers = {IDOK};
    core->OnBtnUpdate();
    ASSERT_EQ(core->GetState(), UpdateDialogCore::State::kUpdating);
  }

  // Starts the dialog, Idle or (`updating`) with an update started from there.
  void OpenIn(bool updating) {
    core->OnInitDialog();
    if (updating) StartUpdate();
  }

  // Delivers the worker's completion message on this, the window's, thread.
  void DeliverPosted() {
    const auto message = view.TakePosted();
    ASSERT_TRUE(message.has_value());
    core->OnMessage(message->first, message->second);
  }

  ProbeOnlyDriver driver;
  InstantSleeper sleeper;
  FakeView view;
  LogRecord log;
  ObservedWriter* writer = nullptr;
  std::unique_ptr<UpdateDialogCore> core;
};

const std::map<std::string, std::uint32_t> kOnePort = {{"COM1", 115200}};

TEST(UpdateDialogCoreTest, StartUpWithAndWithoutPorts) {
  Rig rig(kOnePort);
  rig.core->OnInitDialog();
  EXPECT_EQ(rig.view.Look(), kIdle);
  EXPECT_EQ(rig.view.menu,
            (Lines{"-", "16 Selkin Update Version information(&A)...", "32 Show Update Logs..."}));
  const std::map<unsigned, bool> menu = {
      {IDM_ABOUTBOX, true}, {IDM_SHOWLOGS, true}, {SC_SIZE, false}, {SC_MOVE, true},
      {SC_MINIMIZE, true},  {SC_MAXIMIZE, false}, {SC_CLOSE, true}, {SC_RESTORE, false},
  };
  EXPECT_EQ(rig.view.menuEnabled, menu);
  EXPECT_EQ(rig.view.range, (std::pair{0, 100}));
  EXPECT_EQ(rig.view.lists.at(IDC_PORT_LIST).entries, Lines{"COM1"});
  EXPECT_EQ(rig.view.SelectedText(IDC_RATE_LIST), "Auto");
  EXPECT_TRUE(rig.view.boxes.empty());
  EXPECT_FALSE(rig.view.ended.has_value());

  Rig none({});
  none.core->OnInitDialog();
  ASSERT_EQ(none.view.boxes.size(), 1u);
  EXPECT_EQ(none.view.boxes[0].text, "There are no serial ports available.");
  EXPECT_EQ(none.view.boxes[0].caption, kTitle);
  EXPECT_EQ(none.view.boxes[0].type, MB_ICONERROR | MB_OK);
  EXPECT_EQ(none.view.ended, IDOK);
  EXPECT_EQ(none.core->GetState(), UpdateDialogCore::State::kEnded);
}

const Lines kAllRates{"Auto", "115200", "57600", "38400", "19200", "9600", "4800", "2400"};
constexpr std::uint32_t kAllFlags =
    BAUD_115200 | BAUD_57600 | BAUD_38400 | BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400;

// The dialog on ports that exist only on paper, for what start-up and a pick
// in the port list make of them.
struct DiscoveryRig {
  explicit DiscoveryRig(std::map<std::string, test::FakePort> ports) {
    driver.ports = std::move(ports);
    core = std::make_unique<UpdateDialogCore>(view, driver,
                                              std::make_unique<CFlashWriter>(driver, sleeper));
  }
  // The user picks entry `index` of the port list.
  void PickPort(int index) {
    view.lists.at(IDC_PORT_LIST).selected = index;
    core->OnSelChangePort();
  }

  test::FakeProbeDriver driver;
  InstantSleeper sleeper;
  FakeView view;
  std::unique_ptr<UpdateDialogCore> core;
};

TEST(UpdateDialogCoreTest, StartUpListsUsablePortsWithTheSelectedPortsRates) {
  using test::kHeld;
  using test::kNoRate;
  using test::kUnreadable;
  using test::TakesUpTo;
  struct Case {
    const char* what;
    std::map<std::string, test::FakePort> ports;
    Lines portList;
    Lines rateList;
    std::uint32_t mask;
  };
  const test::FakePort fast = TakesUpTo(115200);
  const Case cases[] = {
      {"three ports, table order",
       {{"COM12", fast}, {"COM3", fast}, {"COM1", fast}},
       {"COM1", "COM3", "COM12"},
       kAllRates,
       kAllFlags},
      {"refuses 115200 and 57600",
       {{"COM1", TakesUpTo(38400)}},
       {"COM1"},
       {"Auto", "38400", "19200", "9600", "4800", "2400"},
       BAUD_38400 | BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400},
      {"COM10 between COM9 and COM11",
       {{"COM11", fast}, {"COM10", fast}, {"COM9", fast}},
       {"COM9", "COM10", "COM11"},
       kAllRates,
       kAllFlags},
      {"last port opens but takes no rate",
       {{"COM2", fast}, {"COM4", kNoRate}},
       {"COM2"},
       kAllRates,
       kAllFlags},
      {"last port slower than the first",
       {{"COM2", fast}, {"COM6", TakesUpTo(9600)}},
       {"COM2", "COM6"},
       kAllRates,
       kAllFlags},
      {"held and unreadable ports left out",
       {{"COM3", kHeld}, {"COM5", TakesUpTo(19200)}, {"COM16", kUnreadable}},
       {"COM5"},
       {"Auto", "19200", "9600", "4800", "2400"},
       BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400},
      {"no port", {}, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiscoveryRig rig(c.ports);
    rig.core->OnInitDialog();
    const bool found = !c.portList.empty();
    EXPECT_EQ(rig.view.lists.at(IDC_PORT_LIST), (FakeView::List{c.portList, found ? 0 : -1}));
    EXPECT_EQ(rig.view.lists.at(IDC_RATE_LIST),
              (FakeView::List{c.rateList, c.rateList.empty() ? -1 : 0}));
    EXPECT_EQ(rig.core->RateMask(), c.mask);
    EXPECT_EQ(rig.view.ended, found ? std::nullopt : std::optional(IDOK));
    // Each name once in table order; then the selected port again, as
    // selecting it raised no change notification.
    Lines opens(std::begin(g_portNames), std::end(g_portNames));
    if (found) opens.push_back(c.portList.front());
    EXPECT_EQ(rig.driver.opens, opens);
    rig.driver.CheckUse();
  }
}

TEST(UpdateDialogCoreTest, PickingAPortProbesItAgain) {
  using test::TakesUpTo;
  DiscoveryRig rig({{"COM2", TakesUpTo(115200)}, {"COM6", TakesUpTo(9600)}});
  rig.core->OnInitDialog();
  ASSERT_EQ(rig.view.lists.at(IDC_PORT_LIST).entries, (Lines{"COM2", "COM6"}));
  const auto rates = [&rig] { return rig.view.lists.at(IDC_RATE_LIST); };

  rig.PickPort(1);
  EXPECT_EQ(rates(), (FakeView::List{{"Auto", "9600", "4800", "2400"}, 0}));
  EXPECT_EQ(rig.core->RateMask(), BAUD_9600 | BAUD_4800 | BAUD_2400);

  rig.PickPort(0);
  EXPECT_EQ(rates(), (FakeView::List{kAllRates, 0}));
  EXPECT_EQ(rig.core->RateMask(), kAllFlags);

  // The user picks 57600 in the rate list. Another program has taken COM6
  // meanwhile: nothing may start on the rates still shown, which are COM2's,
  // and the rate list keeps its entries and the user's pick.
  rig.view.lists.at(IDC_RATE_LIST).selected = 2;
  rig.driver.ports["COM6"] = test::kHeld;
  rig.PickPort(1);
  EXPECT_EQ(rig.core->RateMask(), 0u);
  EXPECT_EQ(rates(), (FakeView::List{kAllRates, 2}));

  // Its settings cannot be read: the same.
  rig.driver.ports["COM6"] = test::kUnreadable;
  rig.PickPort(1);
  EXPECT_EQ(rig.core->RateMask(), 0u);
  EXPECT_EQ(rates(), (FakeView::List{kAllRates, 2}));

  // COM6 takes no rate: it stays listed, with no rates.
  rig.driver.ports["COM6"] = test::kNoRate;
  rig.PickPort(1);
  EXPECT_EQ(rig.view.lists.at(IDC_PORT_LIST).entries, (Lines{"COM2", "COM6"}));
  EXPECT_EQ(rates(), (FakeView::List{{}, -1}));
  EXPECT_EQ(rig.core->RateMask(), 0u);

  rig.driver.CheckUse();
}

// The order of the switches is the one both windows follow.
TEST(UpdateDialogCoreTest, UpdatingAndIdleSwitchTheControlsInOrder) {
  Rig rig(kOnePort);
  rig.core->OnInitDialog();
  rig.view.calls.clear();
  rig.StartUpdate();
  EXPECT_EQ(rig.view.calls, (Lines{"enable 1005", "enable 1008", "disable 1004", "disable 1",
                                   "disable 1001", "disable 1002", "default 1005", "focus 1005",
                                   "gray menu 61536", "gray menu 16"}));
  EXPECT_EQ(rig.view.Look(), kUpdating);

  rig.view.calls.clear();
  rig.DeliverPosted();
  EXPECT_EQ(rig.view.calls, (Lines{"enable 1004", "enable 1", "enable 1001", "enable 1002",
                                   "disable 1005", "disable 1008", "default 1004", "focus 1004",
                                   "enable menu 61536", "enable menu 16"}));
  EXPECT_EQ(rig.view.Look(), kIdle);
}

struct UpdateFlow {
  const char* name;
  // What COM1 takes from the start on, and when the user picks it again just
  // before Update (kPortBusy: its probe cannot open it).
  std::uint32_t rateAtUpdate;
  bool realPort;      // COM1 is a serial device, which may lead to a real radio
  bool needsStandIn;  // the row is about this build's stand-in data
  std::deque<int> answers;
  // The boxes shown by Update itself, as text and type.
  std::vector<std::pair<std::string, unsigned>> boxes;
  UpdateDialogCore::State after;
  int workerOpens;
  std::optional<int> ended;
  Lines logged;  // what the log was told, until the worker's message is handled
};

// The port could not be opened to probe it at Update: the update ends before
// the engine starts, and its log says so.
const Lines kLoggedBusyPort = {
    "begin COM1 Auto",
    "note The port could not be opened to learn the rates it takes; the engine was not started.",
    "finish 144"};

TEST(UpdateDialogCoreTest, UpdateAsksFirstThenStartsOrNot) {
  const std::pair<std::string, unsigned> confirm{kConfirmText, MB_ICONINFORMATION | MB_OKCANCEL};
  const std::pair<std::string, unsigned> standIn{kStandInWarningText,
                                                 MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2};
  const std::pair<std::string, unsigned> portOpen{kPortOpenFailed, MB_ICONWARNING | MB_OK};
  using State = UpdateDialogCore::State;
  const UpdateFlow flows[] = {
      {"declined", 115200, false, false, {IDCANCEL}, {confirm}, State::kIdle, 0, {}, {}},
      {"accepted",
       115200,
       false,
       false,
       {IDOK},
       {confirm},
       State::kUpdating,
       1,
       {},
       {"begin COM1 Auto"}},
      {"stand-in refused", 115200, true, true, {IDNO}, {standIn}, State::kIdle, 0, {}, {}},
      {"stand-in accepted, then declined",
       115200,
       true,
       true,
       {IDYES, IDCANCEL},
       {standIn, confirm},
       State::kIdle,
       0,
       {},
       {}},
      {"stand-in accepted",
       115200,
       true,
       true,
       {IDYES, IDOK},
       {standIn, confirm},
       State::kUpdating,
       1,
       {},
       {"begin COM1 Auto"}},
      // The rate list is empty and Start refuses an empty rate name: the dialog
      // says so, then ends. No update ran: the log begun is dropped.
      {"no rate",
       0,
       false,
       false,
       {IDOK, IDOK},
       {confirm, {kStartRefusedText, MB_ICONERROR}},
       State::kEnded,
       0,
       IDOK,
       {"begin COM1 ", "abandon"}},
      // A port whose probe could not open it is probed again, and fails at once.
      {"port busy",
       kPortBusy,
       false,
       false,
       {IDOK},
       {confirm, portOpen},
       State::kIdle,
       0,
       {},
       kLoggedBusyPort},
      // The look at the port for the stand-in warning cannot open it either:
      // nothing to warn of, and the update fails as it does for any port.
      {"stand-in, real port busy",
       kPortBusy,
       true,
       true,
       {IDOK},
       {confirm, portOpen},
       State::kIdle,
       0,
       {},
       kLoggedBusyPort},
  };
  const bool standInBuild = EmbeddedImageDataKind() == ImageDataKind::StandIn;
  for (const UpdateFlow& flow : flows) {
    SCOPED_TRACE(flow.name);
    if (flow.needsStandIn && !standInBuild) continue;
    Rig rig(kOnePort, flow.realPort);
    rig.core->OnInitDialog();
    rig.driver.SetHighestRate("COM1", flow.rateAtUpdate);
    rig.core->OnSelChangePort();
    const Lines before = rig.view.Look();
    rig.view.answers = flow.answers;

    rig.core->OnBtnUpdate();

    std::vector<std::pair<std::string, unsigned>> boxes;
    for (const auto& box : rig.view.boxes) {
      EXPECT_EQ(box.caption, kTitle);
      boxes.emplace_back(box.text, box.type);
    }
    EXPECT_EQ(boxes, flow.boxes);
    EXPECT_EQ(rig.core->GetState(), flow.after);
    EXPECT_EQ(rig.view.ended, flow.ended);
    if (flow.after == State::kIdle) {
      EXPECT_EQ(rig.view.Look(), before);
    }
    if (flow.after == State::kUpdating) {
      EXPECT_EQ(rig.view.Look(), kUpdating);
      // The worker got as far as opening the port, and said so from its thread.
      const auto posted = rig.view.TakePosted();
      ASSERT_TRUE(posted.has_value());
      EXPECT_EQ(*posted, (std::pair<unsigned, std::intptr_t>{WM_UPDATE_FAILED, ERR_PORT_OPEN}));
    }
    EXPECT_EQ(rig.driver.workerOpens.load(), flow.workerOpens);
    // Every look at the port gave its handle back.
    EXPECT_EQ(rig.driver.openHandles, 0);
    EXPECT_EQ(rig.log.calls, flow.logged);
    if (flow.logged == kLoggedBusyPort) {
      EXPECT_EQ(rig.log.detail.step, UpdateStep::kPortOpen);
      EXPECT_EQ(rig.log.detail.cause, FailureCause::kOpenFailed);
    }
  }
}

TEST(UpdateDialogCoreTest, APortFreeAgainAtUpdateIsProbedAndUpdated) {
  Rig rig(kOnePort);
  rig.core->OnInitDialog();
  rig.driver.SetHighestRate("COM1", kPortBusy);
  rig.core->OnSelChangePort();
  EXPECT_EQ(rig.core->RateMask(), 0u);
  rig.driver.SetHighestRate("COM1", 57600);
  rig.view.answers = {IDOK};
  rig.core->OnBtnUpdate();
  EXPECT_NE(rig.core->RateMask(), 0u);
  EXPECT_EQ(rig.core->GetState(), UpdateDialogCore::State::kUpdating);
  rig.DeliverPosted();
  EXPECT_EQ(rig.driver.workerOpens.load(), 1);
}

struct Outcome {
  unsigned message;
  std::intptr_t wParam;
  std::vector<std::pair<std::string, unsigned>> boxes;
};

TEST(UpdateDialogCoreTest, EachOutcomeShowsItsBoxesThenIdle) {
  const auto warning = [](const char* text) {
    return std::vector<std::pair<std::string, unsigned>>{{text, MB_ICONWARNING | MB_OK}};
  };
  std::vector<Outcome> outcomes = {
      {WM_UPDATE_DONE,
       0,
       {{kCompletedText, MB_ICONINFORMATION | MB_OK},
        {kNormalModeText, MB_ICONINFORMATION | MB_OK}}},
      {WM_UPDATE_FAILED, ERR_PORT_OPEN, warning(kPortOpenFailed)},
      {WM_UPDATE_FAILED, ERR_NOT_DETECTED, warning("Could not detect the Selkin.")},
      {WM_UPDATE_FAILED, ERR_CANCELLED, warning("Failed!  The firmware has not been updated.")},
      {WM_UPDATE_FAILED, ERR_VERIFY, warning("Verify error.")},
  };
  for (int code : {0x11, 0x2B, 0x51, 0x80, ERR_TIMEOUT, ERR_COMM}) {
    outcomes.push_back({WM_UPDATE_FAILED, code, warning(kCommunication)});
  }
  for (int code : {0x54, 0xFF, 0x95, 0, -1, 0x111}) {
    outcomes.push_back({WM_UPDATE_FAILED, code, warning(kUnexpected)});
  }

  for (const Outcome& outcome : outcomes) {
    SCOPED_TRACE(std::to_string(outcome.message) + " " + std::to_string(outcome.wParam));
    Rig rig(kOnePort);
    rig.core->OnInitDialog();
    rig.StartUpdate();
    // The worker's own end is replaced by the row's; the display has
    // something on it for the reset to clear.
    ASSERT_TRUE(rig.view.TakePosted().has_value());
    rig.writer->SetProgress(1, 2, PHASE_TRANSFER);
    rig.core->OnTimer(TIMER_PROGRESS);
    rig.view.boxes.clear();

    rig.core->OnMessage(outcome.message, outcome.wParam);

    std::vector<std::pair<std::string, unsigned>> boxes;
    for (const auto& box : rig.view.boxes) {
      EXPECT_EQ(box.caption, kTitle);
      EXPECT_TRUE(box.updatingLook) << box.text;
      boxes.emplace_back(box.text, box.type);
    }
    EXPECT_EQ(boxes, outcome.boxes);
    EXPECT_EQ(rig.view.Look(), kIdle);
    EXPECT_EQ(rig.core->GetState(), UpdateDialogCore::State::kIdle);
    EXPECT_EQ(rig.view.SelectedText(IDC_RATE_LIST), "Auto");
  }
}

struct Progress {
  const char* name;
  std::uint32_t position;
  std::uint32_t maximum;
  std::int16_t phase;
  int bar;
  const char* percent;
  const char* phaseText;
};

TEST(UpdateDialogCoreTest, ProgressTickShowsPercentAndPhase) {
  const char* prepare = "Preparing to transfer the firmware...";
  const char* transfer = "Transferring the firmware...";
  const char* verify = "Verifying the firmware...";
  // Each row starts from 1 of 4 in the verify phase: 25%, "Verifying ...".
  const Progress rows[] = {
      {"maximum 0 changes nothing", 7, 0, 2, 25, "25%", verify},
      {"1 of 3 truncates", 1, 3, 1, 33, "33%", prepare},
      {"at the maximum", 262154, 262154, 2, 100, "100%", transfer},
      {"past the maximum", 5000, 1952, 1, 100, "100%", prepare},
      {"start of verify", 0, 24577, 3, 0, "0%", verify},
      {"product past 32 bits wraps", 50000000, 50000000, 2, 14, "14%", transfer},
      {"phase 0", 1, 2, 0, 50, "50%", ""},
      {"phase 4", 3, 4, 4, 75, "75%", ""},
      {"phase -1", 1, 10, -1, 10, "10%", ""},
  };
  Rig rig(kOnePort);
  rig.core->OnInitDialog();
  for (const Progress& row : rows) {
    SCOPED_TRACE(row.name);
    rig.writer->SetProgress(1, 4, PHASE_VERIFY);
    rig.core->OnTimer(TIMER_PROGRESS);
    rig.writer->SetProgress(row.position, row.maximum, row.phase);
    rig.core->OnTimer(TIMER_PROGRESS);
    EXPECT_EQ(rig.view.progress, row.bar);
    EXPECT_EQ(rig.view.texts.at(IDC_PERCENT_TEXT), row.percent);
    EXPECT_EQ(rig.view.texts.at(IDC_PHASE_TEXT), row.phaseText);
  }
}

// What a screen reader is told of the ticks of one update, on a clock the test
// moves: each new phase at once with its percentage; a new percentage at most
// once a second, the one shown at the first tick a second after the last told;
// nothing for a display that did not change. Once Idle again, the next
// update's first phase is news, though it is the phase the last one ended in.
TEST(UpdateDialogCoreTest, ProgressIsToldAtEachPhaseAndAtMostOnceASecond) {
  using std::chrono::milliseconds;
  Rig rig(kOnePort);
  ProgressAnnouncer::Clock::time_point now{};
  rig.core->SetClock([&] { return now; });
  rig.core->OnInitDialog();
  rig.StartUpdate();
  ASSERT_TRUE(rig.view.TakePosted().has_value());

  const struct {
    int atMs;
    std::uint32_t position, maximum;
    std::int16_t phase;
    const char* told;  // nullptr: nothing
  } ticks[] = {
      {0, 0, 0, 0, nullptr},  // no phase begun: the display does not change
      {500, 1, 100, PHASE_PREPARE, "Preparing to transfer the firmware... 1%"},
      {1000, 5, 100, PHASE_PREPARE, nullptr},  // half a second after the last told
      {1400, 9, 100, PHASE_PREPARE, nullptr},
      {1500, 12, 100, PHASE_PREPARE, "12%"},  // a second: the percentage shown now
      {2000, 12, 100, PHASE_PREPARE, nullptr},
      {2600, 12, 100, PHASE_PREPARE, nullptr},  // a second on, but nothing new
      {2700, 100, 100, PHASE_PREPARE, "100%"},
      {2800, 0, 200, PHASE_TRANSFER, "Transferring the firmware... 0%"},  // at once
      {3000, 2, 200, PHASE_TRANSFER, nullptr},
      {3300, 2, 200, 0, " 1%"},  // a phase the table lacks: an empty text, news all the same
      {3400, 4, 200, PHASE_TRANSFER, "Transferring the firmware... 2%"},
  };
  for (const auto& tick : ticks) {
    SCOPED_TRACE(tick.atMs);
    now = ProgressAnnouncer::Clock::time_point{} + milliseconds(tick.atMs);
    rig.view.announced.clear();
    rig.writer->SetProgress(tick.position, tick.maximum, tick.phase);
    rig.core->OnTimer(TIMER_PROGRESS);
    EXPECT_EQ(rig.view.announced, tick.told != nullptr ? Lines{tick.told} : Lines{});
  }
  EXPECT_EQ(rig.view.texts.at(IDC_PHASE_TEXT), "Transferring the firmware...");

  // The outcome, then the next update in the same phase and percentage.
  rig.core->OnMessage(WM_UPDATE_FAILED, ERR_CANCELLED);
  ASSERT_EQ(rig.view.Look(), kIdle);
  rig.StartUpdate();
  rig.view.announced.clear();
  now += milliseconds(100);
  rig.writer->SetProgress(4, 200, PHASE_TRANSFER);
  rig.core->OnTimer(TIMER_PROGRESS);
  EXPECT_EQ(rig.view.announced, (Lines{"Transferring the firmware... 2%"}));
}

// The keyboard focus after a box: on a control of the window, the one that
// had it before the box if it still can, else the state's default button;
// left alone where the window gave it back itself.
TEST(UpdateDialogCoreTest, FocusIsBackOnAControlOfTheWindowAfterABox) {
  struct Case {
    const char* name;
    int focusBefore;
    int focusUnderTheBox;  // where the box's going left the window's focus
    int focusAfter;
  };
  // The about box, while Idle.
  const Case idle[] = {
      {"the window gave it back", IDC_RATE_LIST, IDC_RATE_LIST, IDC_RATE_LIST},
      {"lost: back where it was", IDC_PORT_LIST, 0, IDC_PORT_LIST},
      {"on a control that takes none: back where it was", IDC_BTN_HELP, IDC_PROGRESS, IDC_BTN_HELP},
      {"nowhere before either: the default button", 0, 0, IDC_BTN_UPDATE},
      {"on a disabled button before: the default button", IDC_BTN_CANCEL, 0, IDC_BTN_UPDATE},
  };
  for (const Case& row : idle) {
    SCOPED_TRACE(row.name);
    Rig rig(kOnePort);
    rig.core->OnInitDialog();
    rig.view.focus = row.focusBefore;
    rig.view.whileBoxUp = [&](const std::string&) { rig.view.focus = row.focusUnderTheBox; };
    rig.core->OnSysCommand(IDM_ABOUTBOX);
    EXPECT_EQ(rig.view.aboutBoxes, 1);
    EXPECT_EQ(rig.view.focus, row.focusAfter);
  }

  // The confirmation declined: the focus where it was, on Update.
  Rig rig(kOnePort);
  rig.core->OnInitDialog();
  rig.view.whileBoxUp = [&](const std::string&) { rig.view.focus = 0; };
  rig.view.answers = {IDCANCEL};
  rig.core->OnBtnUpdate();
  EXPECT_EQ(rig.view.focus, IDC_BTN_UPDATE);

  // Help that cannot open, mid-update: its box gone, the focus is on Cancel,
  // where it was, though Update had it when the update began.
  rig.StartUpdate();
  ASSERT_TRUE(rig.view.TakePosted().has_value());
  rig.view.helpFailure = "no help here";
  rig.core->OnKeyDown(UpdateDialogCore::Key::kF1, 0);
  ASSERT_EQ(rig.view.boxes.back().text, "no help here");
  EXPECT_EQ(rig.view.focus, IDC_BTN_CANCEL);

  // The outcome's boxes: Update has it once Idle, as it begins.
  rig.core->OnMessage(WM_UPDATE_FAILED, ERR_CANCELLED);
  EXPECT_EQ(rig.view.focus, IDC_BTN_UPDATE);
}

TEST(UpdateDialogCoreTest, TimersAndMessagesFromTheWorkersThread) {
  Rig rig(kOnePort);
  rig.core->OnInitDialog();
  UpdateNotify& notify = *rig.core;

  struct Results {
    bool read, progress, fast, unknown, killUnknown, done, failed, other;
  } r{};
  std::thread([&] {
    r.read = notify.SetTimer(TIMER_READ, 1000);
    r.progress = notify.SetTimer(TIMER_PROGRESS, 500);
    r.fast = notify.SetTimer(TIMER_PROGRESS, 1);
    r.unknown = notify.SetTimer(7, 100);
    r.killUnknown = notify.KillTimer(7);
    r.done = notify.PostMessage(WM_UPDATE_DONE, 0, 0);
    r.failed = notify.PostMessage(WM_UPDATE_FAILED, ERR_VERIFY, 0);
    r.other = notify.PostMessage(WM_APP + 9, 0, 0);
  }).join();
  EXPECT_TRUE(r.read && r.progress && r.fast && r.done && r.failed);
  EXPECT_FALSE(r.unknown || r.killUnknown || r.other);
  // A period shorter than a window timer can tick gets the shortest it can.
  EXPECT_EQ(rig.view.Armed(),
            (std::map<unsigned, unsigned>{{TIMER_READ, 1000}, {TIMER_PROGRESS, 10}}));
  EXPECT_EQ(rig.view.PostedCount(), 2u);
  EXPECT_TRUE(rig.view.boxes.empty()) << "handled on the worker's thread";

  std::thread([&] { r.read = notify.KillTimer(TIMER_READ); }).join();
  EXPECT_TRUE(r.read);
  EXPECT_EQ(rig.view.Armed(), (std::map<unsigned, unsigned>{{TIMER_PROGRESS, 10}}));

  rig.view.RefuseTimers();
  std::thread([&] { r.read = notify.SetTimer(TIMER_READ, 1000); }).join();
  EXPECT_FALSE(r.read) << "a window that cannot arm the timer says so to the engine";

  // The ticks: the read timer raises the engine's deadline flag, an unknown id
  // does nothing at all.
  EXPECT_FALSE(rig.writer->TimeoutRaised());
  rig.core->OnTimer(TIMER_READ);
  EXPECT_TRUE(rig.writer->TimeoutRaised());
  const Lines before = rig.view.Look();
  rig.core->OnTimer(7);
  EXPECT_EQ(rig.view.Look(), before);
}

TEST(UpdateDialogCoreTest, ClosingAboutAndHelpFollowTheState) {
  using State = UpdateDialogCore::State;
  for (State state : {State::kIdle, State::kUpdating}) {
    const bool idle = state == State::kIdle;
    SCOPED_TRACE(idle ? "Idle" : "Updating");
    Rig rig(kOnePort);
    rig.core->OnInitDialog();
    if (!idle) rig.StartUpdate();
    const std::size_t boxes = rig.view.boxes.size();

    // The about item (any id whose masked value is 16) works only while Idle
    // and never goes on to the window's own handling.
    EXPECT_FALSE(rig.core->OnSysCommand(IDM_ABOUTBOX | 0x3));
    EXPECT_EQ(rig.view.aboutBoxes, idle ? 1 : 0);
    // Help works in both.
    rig.core->OnBtnHelp();
    EXPECT_EQ(rig.view.helpShown, 1);
    // Minimise and restore swap their items, whole values only, and go on.
    EXPECT_TRUE(rig.core->OnSysCommand(SC_MINIMIZE));
    EXPECT_TRUE(rig.view.menuEnabled.at(SC_RESTORE));
    EXPECT_FALSE(rig.view.menuEnabled.at(SC_MINIMIZE));
    EXPECT_TRUE(rig.core->OnSysCommand(SC_MINIMIZE | 0x2));
    EXPECT_FALSE(rig.view.menuEnabled.at(SC_MINIMIZE));
    EXPECT_TRUE(rig.core->OnSysCommand(SC_RESTORE));
    EXPECT_FALSE(rig.view.menuEnabled.at(SC_RESTORE));
    EXPECT_TRUE(rig.view.menuEnabled.at(SC_MINIMIZE));
    EXPECT_TRUE(rig.core->OnSysCommand(SC_MOVE));

    // Cancel asks the engine; the dialog stays as it is.
    rig.core->OnBtnCancel();
    EXPECT_TRUE(rig.writer->CancelRaised());
    EXPECT_EQ(rig.view.Look(), idle ? kIdle : kUpdating);

    // A close request ends the dialog only while Idle; Exit likewise.
    rig.core->OnCancel();
    rig.core->OnOK();
    EXPECT_EQ(rig.view.ended, idle ? std::optional(IDCANCEL) : std::nullopt);
    EXPECT_EQ(rig.view.boxes.size(), boxes);

    // A completion message for a window that has ended shows nothing.
    if (!idle) rig.DeliverPosted();
    EXPECT_EQ(rig.view.boxes.size(), idle ? boxes : boxes + 1);
    if (idle) {
      rig.core->OnMessage(WM_UPDATE_FAILED, ERR_VERIFY);
      EXPECT_EQ(rig.view.boxes.size(), boxes);
    }

    rig.core->OnDestroy();
    EXPECT_EQ(rig.view.helpClosed, 1);
  }
}

// Runs `check` on every row, in a dialog opened Idle, then in one opened Updating.
template <typename Row, std::size_t N, typename Check>
void InBothStates(const Row (&rows)[N], Check check) {
  for (const bool updating : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (updating ? " while Updating" : " while Idle"));
      Rig rig(kOnePort);
      rig.OpenIn(updating);
      check(row, rig, updating);
    }
  }
}

struct KeyRow {
  const char* name;
  UpdateDialogCore::Key key;
  unsigned modifiers;
  bool taken;  // the toolkit does nothing more with it
  int helpShown;
};

// The keys a window hands over before its toolkit acts: the same in both states.
TEST(UpdateDialogCoreTest, EscapeIsSwallowedAndF1OpensHelpInEitherState) {
  using Key = UpdateDialogCore::Key;
  const KeyRow rows[] = {
      {"Escape", Key::kEscape, 0, true, 0},
      {"Shift+Escape", Key::kEscape, UpdateDialogCore::kShift, true, 0},
      {"F1", Key::kF1, 0, true, 1},
      {"Shift+F1", Key::kF1, UpdateDialogCore::kShift, false, 0},
      {"Ctrl+F1", Key::kF1, UpdateDialogCore::kControl, false, 0},
      {"Alt+F1", Key::kF1, UpdateDialogCore::kAlt, false, 0},
      {"Meta+F1", Key::kF1, UpdateDialogCore::kMeta, false, 0},
      {"another key", Key::kOther, 0, false, 0},
  };
  InBothStates(rows, [](const KeyRow& row, Rig& rig, bool updating) {
    const Lines look = rig.view.Look();
    const std::size_t boxes = rig.view.boxes.size();

    EXPECT_EQ(rig.core->OnKeyDown(row.key, row.modifiers), row.taken);

    EXPECT_EQ(rig.view.helpShown, row.helpShown);
    // Nothing closes, nothing is cancelled, nothing else changes.
    EXPECT_FALSE(rig.view.ended.has_value());
    EXPECT_FALSE(rig.writer->CancelRaised());
    EXPECT_EQ(rig.view.Look(), look);
    EXPECT_EQ(rig.view.boxes.size(), boxes);
    EXPECT_EQ(rig.core->GetState(),
              updating ? UpdateDialogCore::State::kUpdating : UpdateDialogCore::State::kIdle);
  });
}

struct MinimiseRow {
  const char* name;
  std::function<void(UpdateDialogCore&)> event;
  bool restoreEnabled;
  bool minimiseEnabled;
};

// However the window is minimised or restored, the menu offers the other.
TEST(UpdateDialogCoreTest, MinimisingAndRestoringSwapTheMenuItems) {
  const MinimiseRow rows[] = {
      {"minimised by the title bar", [](UpdateDialogCore& core) { core.OnMinimised(true); }, true,
       false},
      {"restored by the taskbar", [](UpdateDialogCore& core) { core.OnMinimised(false); }, false,
       true},
      {"minimised from the menu", [](UpdateDialogCore& core) { core.OnSysCommand(SC_MINIMIZE); },
       true, false},
      {"both ways at once: the window's own report",
       [](UpdateDialogCore& core) {
         core.OnSysCommand(SC_MINIMIZE);
         core.OnMinimised(true);
       },
       true, false},
      {"restored from the menu",
       [](UpdateDialogCore& core) {
         core.OnMinimised(true);
         core.OnSysCommand(SC_RESTORE);
       },
       false, true},
      {"moved: no swap", [](UpdateDialogCore& core) { core.OnSysCommand(SC_MOVE); }, false, true},
  };
  InBothStates(rows, [](const MinimiseRow& row, Rig& rig, bool) {
    const Lines look = rig.view.Look();

    row.event(*rig.core);

    EXPECT_EQ(rig.view.menuEnabled.at(SC_RESTORE), row.restoreEnabled);
    EXPECT_EQ(rig.view.menuEnabled.at(SC_MINIMIZE), row.minimiseEnabled);
    // The state's own items (Close, About) and controls stay as they were.
    EXPECT_EQ(rig.view.Look(), look);
  });
}

struct ButtonRow {
  const char* name;
  int id;
  bool updating;
  std::size_t boxes;  // shown by the click
  bool cancelRaised;
  int helpShown;
  std::optional<int> ended;
};

// What each of the window's buttons does, by id, as both windows pass the clicks on.
TEST(UpdateDialogCoreTest, ButtonsByIdDoWhatTheirNameSays) {
  const ButtonRow rows[] = {
      {"Update while Idle asks first", IDC_BTN_UPDATE, false, 1, false, 0, {}},
      {"Update while Updating does nothing", IDC_BTN_UPDATE, true, 0, false, 0, {}},
      {"Cancel while Updating asks the engine", IDC_BTN_CANCEL, true, 0, true, 0, {}},
      {"Help while Idle", IDC_BTN_HELP, false, 0, false, 1, {}},
      {"Help while Updating", IDC_BTN_HELP, true, 0, false, 1, {}},
      {"Exit while Idle ends the dialog", IDOK, false, 0, false, 0, IDOK},
      {"Exit while Updating does nothing", IDOK, true, 0, false, 0, {}},
      {"IDCANCEL is no button of the window", IDCANCEL, false, 0, false, 0, {}},
      {"a list is no button", IDC_PORT_LIST, false, 0, false, 0, {}},
  };
  for (const ButtonRow& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig(kOnePort);
    rig.OpenIn(row.updating);
    rig.view.boxes.clear();
    rig.view.answers = {IDCANCEL};

    rig.core->OnButton(row.id);

    EXPECT_EQ(rig.view.boxes.size(), row.boxes);
    if (row.boxes != 0) {
      EXPECT_EQ(rig.view.boxes[0].text, kConfirmText);
    }
    EXPECT_EQ(rig.writer->CancelRaised(), row.cancelRaised);
    EXPECT_EQ(rig.view.helpShown, row.helpShown);
    EXPECT_EQ(rig.view.ended, row.ended);
  }
}

constexpr const char* kHelpMissing = "The help file is missing.";

struct HelpAsked {
  const char* name;
  bool updating;
  // Where F1 is pressed, four times: in the help's own box once the window has
  // opened it (nullptr), or in the box saying this text.
  const char* inBox;
  std::function<void(Rig&)> open;  // what opens that box
  Lines boxes;                     // what the window shows, in order
};

// On Windows a box passes each F1 pressed in it on to its owner, the window.
TEST(UpdateDialogCoreTest, HelpThatCannotOpenIsToldInOneBoxAtATime) {
  const auto help = [](Rig& rig) { rig.core->OnBtnHelp(); };
  const HelpAsked rows[] = {
      {"in the window, Idle", false, nullptr, help, {kHelpMissing}},
      {"in the window, Updating", true, nullptr, help, {kHelpMissing}},
      {"in the confirmation box",
       false,
       kConfirmText,
       [](Rig& rig) {
         rig.view.answers = {IDCANCEL};
         rig.core->OnBtnUpdate();
       },
       {kConfirmText}},
      {"in the about box",
       false,
       FakeView::kAboutBoxName,
       [](Rig& rig) { rig.core->OnSysCommand(IDM_ABOUTBOX); },
       {}},
      {"in an outcome box",
       true,
       kPortOpenFailed,
       [](Rig& rig) { rig.DeliverPosted(); },
       {kPortOpenFailed}},
  };
  for (const HelpAsked& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig(kOnePort);
    rig.core->OnInitDialog();
    if (row.updating) rig.StartUpdate();
    rig.view.boxes.clear();
    rig.view.helpFailure = kHelpMissing;
    const std::string pressedIn = row.inBox != nullptr ? row.inBox : kHelpMissing;
    bool pressed = false;
    rig.view.whileBoxUp = [&](const std::string& text) {
      if (text != pressedIn || pressed) return;
      pressed = true;
      for (int press = 0; press < (row.inBox != nullptr ? 4 : 3); ++press) rig.core->OnBtnHelp();
    };

    row.open(rig);

    EXPECT_TRUE(pressed);
    Lines shown;
    for (const auto& box : rig.view.boxes) {
      shown.push_back(box.text);
      if (box.text == kHelpMissing) {
        EXPECT_EQ(box.caption, kTitle);
        EXPECT_EQ(box.type, MB_ICONWARNING | MB_OK);
      }
    }
    EXPECT_EQ(shown, row.boxes);
    EXPECT_EQ(rig.view.mostBoxesUp, 1);
    // Every press still tries the help: a help file put back meanwhile opens.
    EXPECT_EQ(rig.view.helpShown, 4);
  }
}

struct OutcomeUnderHelp {
  const char* name;
  unsigned message;
  std::intptr_t wParam;
  Lines boxes;
};

// The worker's completion reaches the window through the help box's own loop.
TEST(UpdateDialogCoreTest, AnOutcomeArrivingUnderTheHelpBoxWaitsUntilItHasGone) {
  const OutcomeUnderHelp rows[] = {
      {"done", WM_UPDATE_DONE, 0, {kHelpMissing, kCompletedText, kNormalModeText}},
      {"failed", WM_UPDATE_FAILED, ERR_COMM, {kHelpMissing, kCommunication}},
  };
  for (const OutcomeUnderHelp& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig(kOnePort);
    rig.core->OnInitDialog();
    rig.StartUpdate();
    // The worker's own end is replaced by the row's.
    ASSERT_TRUE(rig.view.TakePosted().has_value());
    rig.view.boxes.clear();
    rig.view.helpFailure = kHelpMissing;
    bool arrived = false;
    rig.view.whileBoxUp = [&](const std::string& text) {
      if (text != kHelpMissing || arrived) return;
      arrived = true;
      rig.core->OnMessage(row.message, row.wParam);
      EXPECT_EQ(rig.view.boxes.size(), 1u) << "a box over the help's";
      EXPECT_EQ(rig.view.Look(), kUpdating);
      // F1 again in the help box, as impatient users do.
      rig.core->OnBtnHelp();
    };

    rig.core->OnBtnHelp();

    ASSERT_TRUE(arrived);
    Lines shown;
    for (const auto& box : rig.view.boxes) {
      shown.push_back(box.text);
      if (box.text != kHelpMissing) {
        EXPECT_TRUE(box.updatingLook) << box.text;
      }
    }
    EXPECT_EQ(shown, row.boxes);
    EXPECT_EQ(rig.view.mostBoxesUp, 1);
    // Once the boxes have gone the window is Idle, Update the default button:
    // Enter asks for the next update.
    EXPECT_EQ(rig.view.Look(), kIdle);
    EXPECT_EQ(rig.core->GetState(), UpdateDialogCore::State::kIdle);
    rig.view.whileBoxUp = nullptr;
    rig.view.answers = {IDCANCEL};
    rig.core->OnBtnUpdate();
    EXPECT_EQ(rig.view.boxes.back().text, kConfirmText);
  }
}

struct LoggedEnd {
  const char* name;
  bool cancelled;  // the user pressed Cancel mid-transfer
  unsigned message;
  std::intptr_t wParam;
  const char* finish;
};

// Each update's log: begun as the engine starts, told each new phase the
// ticks show and the last one once more with the completion message, then
// finished with the message's result, the engine's failure detail and the
// rate it settled on, before any outcome box. The worker's own end (its port
// cannot be opened) is replaced by the row's, as the outcome tests do.
TEST(UpdateDialogCoreTest, EachUpdatesLogFollowsItFromStartToEnd) {
  const LoggedEnd rows[] = {
      {"completed", false, WM_UPDATE_DONE, 0, "finish 0"},
      {"a radio error", false, WM_UPDATE_FAILED, 0x2A, "finish 42"},
      {"cancelled", true, WM_UPDATE_FAILED, ERR_CANCELLED, "finish 146"},
  };
  for (const LoggedEnd& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig(kOnePort);
    rig.core->OnInitDialog();
    EXPECT_TRUE(rig.log.calls.empty());
    rig.StartUpdate();
    ASSERT_TRUE(rig.view.TakePosted().has_value());
    EXPECT_EQ(rig.log.calls, Lines{"begin COM1 Auto"});

    rig.writer->SetProgress(10, 1952, PHASE_PREPARE);
    rig.core->OnTimer(TIMER_PROGRESS);
    rig.core->OnTimer(TIMER_PROGRESS);
    rig.writer->SetProgress(100, 262154, PHASE_TRANSFER);
    rig.core->OnTimer(TIMER_PROGRESS);
    if (row.cancelled) rig.core->OnBtnCancel();
    // The verify phase begins after the last tick: the message tells of it.
    rig.writer->SetProgress(0, 24577, PHASE_VERIFY);
    Lines atFirstBox;
    rig.view.whileBoxUp = [&](const std::string&) {
      if (atFirstBox.empty()) atFirstBox = rig.log.calls;
    };

    rig.core->OnMessage(row.message, row.wParam);

    const Lines logged = {"begin COM1 Auto", "phase 1", "phase 2", "phase 3", row.finish};
    EXPECT_EQ(rig.log.calls, logged);
    EXPECT_EQ(atFirstBox, logged) << "the log goes before the outcome's boxes";
    // The detail the engine recorded, which here is its own failed open.
    EXPECT_EQ(rig.log.detail.step, UpdateStep::kPortOpen);
    EXPECT_EQ(rig.log.rateUsed, 0u);
    ASSERT_EQ(rig.view.Look(), kIdle);

    // A message with no update running (a stray, or the same one again) is
    // no update's end.
    rig.core->OnMessage(WM_UPDATE_FAILED, ERR_VERIFY);
    EXPECT_EQ(rig.log.calls, logged);
  }
}

// The engine keeps the last update's progress until the next one's first
// phase: a tick before then, or an update that ends before it (its port does
// not open), is no phase of the new update.
TEST(UpdateDialogCoreTest, TheLastUpdatesProgressIsNoPhaseOfTheNext) {
  Rig rig(kOnePort);
  rig.core->OnInitDialog();
  rig.StartUpdate();
  ASSERT_TRUE(rig.view.TakePosted().has_value());
  rig.writer->SetProgress(2000, 2049, PHASE_VERIFY);
  rig.core->OnMessage(WM_UPDATE_DONE, 0);
  ASSERT_EQ(rig.log.calls, (Lines{"begin COM1 Auto", "phase 3", "finish 0"}));

  // This worker's port does not open: it sets no progress at all.
  rig.log.calls.clear();
  rig.StartUpdate();
  rig.core->OnTimer(TIMER_PROGRESS);
  rig.DeliverPosted();
  EXPECT_EQ(rig.log.calls, (Lines{"begin COM1 Auto", "finish 144"}));

  // One that gets as far as its first phase.
  rig.log.calls.clear();
  rig.StartUpdate();
  ASSERT_TRUE(rig.view.TakePosted().has_value());
  rig.core->OnTimer(TIMER_PROGRESS);
  rig.writer->SetProgress(0, 1952, PHASE_PREPARE);
  rig.core->OnTimer(TIMER_PROGRESS);
  rig.core->OnMessage(WM_UPDATE_FAILED, ERR_NOT_DETECTED);
  EXPECT_EQ(rig.log.calls, (Lines{"begin COM1 Auto", "phase 1", "finish 145"}));
}

// The help box holds the outcome back; the update's end is when its message
// came, so the log is finished then, not once the box has gone.
TEST(UpdateDialogCoreTest, TheLogEndsWhenTheMessageComesNotWhenItsBoxesDo) {
  Rig rig(kOnePort);
  rig.core->OnInitDialog();
  rig.StartUpdate();
  ASSERT_TRUE(rig.view.TakePosted().has_value());
  rig.view.boxes.clear();
  rig.view.helpFailure = kHelpMissing;
  Lines underTheHelpBox;
  rig.view.whileBoxUp = [&](const std::string& text) {
    if (text != kHelpMissing || !underTheHelpBox.empty()) return;
    rig.core->OnMessage(WM_UPDATE_FAILED, ERR_COMM);
    underTheHelpBox = rig.log.calls;
    EXPECT_EQ(rig.view.boxes.size(), 1u) << "no outcome box over the help's";
  };
  rig.core->OnBtnHelp();
  EXPECT_EQ(underTheHelpBox, (Lines{"begin COM1 Auto", "finish 153"}));
  EXPECT_EQ(rig.view.boxes.back().text, kCommunication);
  EXPECT_EQ(rig.log.calls, underTheHelpBox);
}

// Asked from outside to end (a stop signal, the session's end) with no update
// running, the dialog ends at once, and a box it shows, whichever, answers as
// one closed: no update starts from the question, no second outcome box comes
// and the window does not turn Idle again.
TEST(UpdateDialogCoreTest, AnEndWithNoUpdateRunningEndsAtOnceClosingAnyBox) {
  struct Row {
    const char* name;
    const char* endUnder;  // the box the end comes under; null: none up
    bool fromAnUpdate;     // the box is an outcome's, after an update
  };
  const Row rows[] = {
      {"idle", nullptr, false},
      {"at the confirmation", kConfirmText, false},
      {"at the about box", FakeView::kAboutBoxName, false},
      {"at the outcome", kCommunication, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig(kOnePort);
    rig.core->OnInitDialog();
    if (row.fromAnUpdate) {
      rig.StartUpdate();
      ASSERT_TRUE(rig.view.TakePosted().has_value());
    }
    rig.view.boxes.clear();
    rig.log.calls.clear();
    rig.view.whileBoxUp = [&](const std::string& text) {
      if (row.endUnder != nullptr && text == row.endUnder) rig.core->OnEndRequested("SIGTERM");
    };
    if (row.endUnder == nullptr) {
      rig.core->OnEndRequested("SIGTERM");
    } else if (row.fromAnUpdate) {
      rig.core->OnMessage(WM_UPDATE_FAILED, ERR_COMM);
    } else if (row.endUnder == FakeView::kAboutBoxName) {
      rig.core->OnSysCommand(IDM_ABOUTBOX);
    } else {
      rig.core->OnBtnUpdate();
    }
    EXPECT_EQ(rig.view.ended, IDCANCEL);
    EXPECT_EQ(rig.core->GetState(), UpdateDialogCore::State::kEnded);
    EXPECT_EQ(rig.view.boxes.size(),
              row.endUnder == nullptr || row.endUnder == FakeView::kAboutBoxName ? 0u : 1u);
    EXPECT_EQ(rig.view.boxesClosed, 1);
    EXPECT_FALSE(rig.view.closeBoxesAsked) << "the box up was closed";
    EXPECT_FALSE(rig.core->UpdateRunning());
    // No update began; an update's own log ended with its message.
    EXPECT_EQ(rig.log.calls, row.fromAnUpdate ? Lines{"finish 153"} : Lines{});
    rig.core->OnEndRequested("SIGTERM");
    EXPECT_EQ(rig.view.boxesClosed, 1) << "asked again, nothing more";
  }
}

// Mid-update, the end cancels the update and waits for it: the dialog ends
// only with its completion, which finishes the log (with a note of what asked)
// and shows no outcome box; the session's end is held while the worker runs.
// A second request meanwhile changes nothing.
TEST(UpdateDialogCoreTest, AnEndMidUpdateCancelsItAndEndsWithItsCompletion) {
  Rig rig(kOnePort);
  rig.core->OnInitDialog();
  rig.StartUpdate();
  EXPECT_TRUE(rig.core->UpdateRunning());
  EXPECT_EQ(rig.view.sessionHolds, std::vector<bool>{true});
  rig.view.boxes.clear();

  rig.core->OnEndRequested("SIGHUP");
  rig.core->OnEndRequested("SIGTERM");
  EXPECT_TRUE(rig.writer->CancelRaised());
  EXPECT_FALSE(rig.view.ended.has_value()) << "not before the update has ended";
  EXPECT_EQ(rig.core->GetState(), UpdateDialogCore::State::kUpdating);

  // The worker's own completion, as the cancel or its closed port made it.
  const auto message = rig.view.TakePosted();
  ASSERT_TRUE(message.has_value());
  rig.core->OnMessage(message->first, message->second);
  EXPECT_EQ(rig.view.ended, IDCANCEL);
  EXPECT_EQ(rig.core->GetState(), UpdateDialogCore::State::kEnded);
  EXPECT_TRUE(rig.view.boxes.empty());
  EXPECT_EQ(rig.view.sessionHolds, (std::vector<bool>{true, false}));
  ASSERT_EQ(rig.log.calls.size(), 3u);
  EXPECT_EQ(rig.log.calls[0], "begin COM1 Auto");
  EXPECT_EQ(rig.log.calls[1], std::string("note ") + kEndRequestedNote + "SIGHUP.");
  EXPECT_EQ(rig.log.calls[2].rfind("finish ", 0), 0u);
  EXPECT_FALSE(rig.core->UpdateRunning());
}

// "Show Update Logs...": a log that could not be written is said once, in a
// box of the window's, before the folder opens; then only the folder opens.
// The same in both states: it touches neither the update nor the port, and
// an outcome that arrives under its box waits until the box has gone.
TEST(UpdateDialogCoreTest, TheLogItemSaysAFailedLogOnceThenOpensTheFolder) {
  const std::string notice = "The update log could not be written to /x/logs: /x is not a folder.";
  for (const bool updating : {false, true}) {
    SCOPED_TRACE(updating ? "Updating" : "Idle");
    Rig rig(kOnePort);
    rig.OpenIn(updating);
    if (updating) {
      ASSERT_TRUE(rig.view.TakePosted().has_value());
    }
    rig.view.boxes.clear();
    const Lines look = rig.view.Look();
    rig.log.notices = {notice};
    std::size_t openedUnderTheBox = 99;
    rig.view.whileBoxUp = [&](const std::string& text) {
      if (text != notice) return;
      openedUnderTheBox = rig.view.opened.size();
      rig.view.focus = 0;  // the box had the focus
      if (updating) rig.core->OnMessage(WM_UPDATE_FAILED, ERR_VERIFY);
    };

    EXPECT_FALSE(rig.core->OnSysCommand(IDM_SHOWLOGS));

    ASSERT_GE(rig.view.boxes.size(), 1u);
    EXPECT_EQ(rig.view.boxes[0].text, notice);
    EXPECT_EQ(rig.view.boxes[0].caption, kTitle);
    EXPECT_EQ(rig.view.boxes[0].type, MB_ICONWARNING | MB_OK);
    EXPECT_EQ(openedUnderTheBox, 0u) << "said before the folder opens";
    EXPECT_EQ(rig.view.opened,
              std::vector<std::filesystem::path>{"/home/user/.local/state/selkin-update/logs"});
    EXPECT_EQ(rig.log.foldersReadied, 1);
    if (updating) {
      // The outcome came once the notice had gone, and then the window is Idle.
      ASSERT_EQ(rig.view.boxes.size(), 2u);
      EXPECT_EQ(rig.view.boxes[1].text, "Verify error.");
      EXPECT_EQ(rig.view.Look(), kIdle);
    } else {
      EXPECT_EQ(rig.view.boxes.size(), 1u);
      EXPECT_EQ(rig.view.Look(), look) << "the focus back where it was";
    }

    // Once said, it is not said again; any id whose masked value is the
    // item's is the item, and none is the about item.
    const std::size_t boxes = rig.view.boxes.size();
    EXPECT_FALSE(rig.core->OnSysCommand(IDM_SHOWLOGS | 0x3));
    EXPECT_EQ(rig.view.boxes.size(), boxes);
    EXPECT_EQ(rig.view.opened.size(), 2u);
    EXPECT_EQ(rig.view.aboutBoxes, 0);
    EXPECT_EQ(rig.view.mostBoxesUp, 1);
  }
}

struct FolderTrouble {
  const char* name;
  std::string folderFailure;  // ReadyFolder's answer
  std::string openFailure;    // OpenFolder's answer
  Lines boxes;
  std::size_t opened;
};

TEST(UpdateDialogCoreTest, TheLogItemSaysWhyTheFolderCannotBeShown) {
  const std::string folder = "/home/user/.local/state/selkin-update/logs";
  const std::string notMade =
      "The folder of the update logs could not be made: /home/user/.local is not a folder.";
  const FolderTrouble rows[] = {
      {"the folder cannot be made", notMade, "", {notMade}, 0},
      {"no file manager",
       "",
       "xdg-open was not found (it comes with xdg-utils)",
       {"The folder of the update logs could not be opened: xdg-open was not found (it comes "
        "with xdg-utils).\n\nThe logs are in:\n" +
        folder},
       1},
      {"opened", "", "", {}, 1},
  };
  for (const FolderTrouble& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig(kOnePort);
    rig.core->OnInitDialog();
    rig.log.folderFailure = row.folderFailure;
    rig.view.openFailure = row.openFailure;
    rig.core->OnSysCommand(IDM_SHOWLOGS);
    Lines boxes;
    for (const auto& box : rig.view.boxes) {
      boxes.push_back(box.text);
      EXPECT_EQ(box.caption, kTitle);
      EXPECT_EQ(box.type, MB_ICONWARNING | MB_OK);
    }
    EXPECT_EQ(boxes, row.boxes);
    EXPECT_EQ(rig.view.opened.size(), row.opened);
    EXPECT_EQ(rig.view.Look(), kIdle);
  }

  // The file manager's own failure, told after the folder was handed over:
  // at once with no box up; after the box that shows, not over it; not at all
  // once the window has ended.
  Rig rig(kOnePort);
  rig.core->OnInitDialog();
  const std::string late =
      "The folder of the update logs could not be opened: xdg-open found no program to open a "
      "folder with.\n\nThe logs are in:\n" +
      folder;
  rig.core->OnFolderNotOpened(folder, "xdg-open found no program to open a folder with");
  ASSERT_EQ(rig.view.boxes.size(), 1u);
  EXPECT_EQ(rig.view.boxes[0].text, late);
  rig.view.boxes.clear();
  rig.view.whileBoxUp = [&](const std::string& text) {
    if (text == kConfirmText) {
      rig.core->OnFolderNotOpened(folder, "xdg-open found no program to open a folder with");
    }
  };
  rig.view.answers = {IDCANCEL};
  rig.core->OnBtnUpdate();
  EXPECT_EQ(rig.view.boxes.size(), 2u);
  EXPECT_EQ(rig.view.boxes.back().text, late);
  EXPECT_EQ(rig.view.mostBoxesUp, 1);
  rig.core->OnOK();
  rig.core->OnFolderNotOpened(folder, "too late");
  EXPECT_EQ(rig.view.boxes.size(), 2u);
}

TEST(UpdateDialogCoreTest, AWindowWithoutALogHasNoLogItem) {
  Rig rig(kOnePort, false, false);
  rig.core->OnInitDialog();
  EXPECT_EQ(rig.view.menu, (Lines{"-", "16 Selkin Update Version information(&A)..."}));
  EXPECT_FALSE(rig.core->OnSysCommand(IDM_SHOWLOGS));
  EXPECT_TRUE(rig.view.opened.empty());
  EXPECT_TRUE(rig.view.boxes.empty());
  rig.StartUpdate();
  rig.DeliverPosted();
  EXPECT_EQ(rig.view.boxes.back().text, kPortOpenFailed);
}

}  // namespace
}  // namespace selkin
