// The thread's execution state, under Wine: set on the update's worker before
// its first byte and cleared on that same thread before its completion message,
// however the update ends.
#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "awake/ExecutionStateAwakeKeeper_win32.h"
#include "engine/FlashWriter.h"
#include "serial/PortTables.h"
#include "serial/Win32.h"
#include "sim/SimSerialDriver.h"
#include "support/EventLog.h"
#include "support/FakeSleeper.h"
#include "support/RecordingNotify.h"
#include "support/SimOnVirtualTime.h"

namespace selkin::test {
namespace {

using ::testing::ElementsAre;

constexpr std::uint32_t kHeld = ES_CONTINUOUS | ES_SYSTEM_REQUIRED;

// Each call of SetThreadExecutionState, passed on to the real one.
struct StateCall {
  std::thread::id thread;
  std::uint32_t flags;
  std::uint32_t before;  // what the system answered
  bool portOpen;         // the radio's port was open when it was made
  std::size_t messages;  // completion messages posted by then
  std::size_t written;   // bytes sent by then
};

class ExecutionStateUpdate : public ::testing::Test {
 protected:
  void Build(sim::RadioOptions options) {
    radio = std::make_unique<sim::SimSerialDriver>(std::move(options), "COM1");
    line = std::make_unique<SimOnVirtualTime>(*radio, time);
    engine = std::make_unique<CFlashWriter>(*line, sleeper, keeper);
    time.SetTickHandler([this](unsigned id) {
      if (id == TIMER_READ) engine->SignalTimeout();
    });
    line->onStuck = [this] { engine->RequestCancel(); };
  }

  std::uint32_t Record(std::uint32_t flags) {
    const auto before =
        static_cast<std::uint32_t>(SetThreadExecutionState(static_cast<EXECUTION_STATE>(flags)));
    std::lock_guard lock(mutex);
    calls.push_back({std::this_thread::get_id(), flags, before, radio->IsOpen(),
                     notify.Messages().size(), line->Written()});
    return before;
  }

  std::vector<StateCall> Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }

  VirtualTime time;
  EventLog log;
  RecordingNotify notify{time, log};
  FakeSleeper sleeper{time};
  std::mutex mutex;
  std::vector<StateCall> calls;
  ExecutionStateAwakeKeeper keeper{[this](std::uint32_t flags) { return Record(flags); }};
  std::unique_ptr<sim::SimSerialDriver> radio;
  std::unique_ptr<SimOnVirtualTime> line;
  std::unique_ptr<CFlashWriter> engine;
};

struct Ending {
  const char* name;
  bool silent;
  const char* port;  // another name than COM1: the port cannot be opened
  int result;
};
void PrintTo(const Ending& e, std::ostream* os) {
  *os << e.name;
}

class ExecutionStateEndingTest : public ExecutionStateUpdate,
                                 public ::testing::WithParamInterface<Ending> {};

TEST_P(ExecutionStateEndingTest, SetAndClearedOnTheWorkerAroundTheWholeUpdate) {
  const Ending& e = GetParam();
  sim::RadioOptions options;
  options.silent = e.silent;
  Build(options);
  ASSERT_EQ(engine->Start(&notify, e.port, "115200", 0), 1);
  const std::optional<PostedMessage> message = notify.WaitForMessage();
  engine.reset();
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->wParam, e.result);

  const std::vector<StateCall> made = Calls();
  ASSERT_EQ(made.size(), 2u);
  const StateCall& set = made[0];
  const StateCall& cleared = made[1];
  EXPECT_EQ(set.flags, kHeld);
  EXPECT_NE(set.before, 0u) << "the system refused";
  EXPECT_NE(set.thread, std::this_thread::get_id()) << "not on the worker";
  EXPECT_FALSE(set.portOpen);
  EXPECT_EQ(set.written, 0u) << "set after the first byte";
  EXPECT_EQ(cleared.flags, ES_CONTINUOUS);
  EXPECT_EQ(cleared.before, kHeld) << "Wine did not hold the state";
  EXPECT_EQ(cleared.thread, set.thread) << "cleared on another thread";
  EXPECT_FALSE(cleared.portOpen) << "cleared before the port was given back";
  EXPECT_EQ(cleared.messages, 0u) << "cleared after the completion message";
}

INSTANTIATE_TEST_SUITE_P(Endings, ExecutionStateEndingTest,
                         ::testing::Values(Ending{"success", false, "COM1", 0},
                                           Ending{"a silent radio", true, "COM1", ERR_NOT_DETECTED},
                                           Ending{"a port that cannot be opened", false, "COM2",
                                                  ERR_PORT_OPEN}));

// The platform's own call, with nothing between: the state the system holds
// while a hold lives, as SetThreadExecutionState's answer shows it, and the
// report's lines.
TEST(ExecutionStateAwakeKeeperTest, TheSystemHoldsTheStateWhileTheHoldLives) {
  ExecutionStateAwakeKeeper keeper;
  std::vector<std::string> reports;
  keeper.SetReport([&](const std::string& line) { reports.push_back(line); });
  std::uint32_t whileHeld = 0;
  std::uint32_t afterwards = 0;
  std::thread worker([&] {
    std::unique_ptr<AwakeHold> hold = keeper.KeepAwake("a test");
    // Without ES_CONTINUOUS the call changes nothing and answers the state.
    whileHeld = static_cast<std::uint32_t>(SetThreadExecutionState(ES_SYSTEM_REQUIRED));
    hold.reset();
    afterwards = static_cast<std::uint32_t>(SetThreadExecutionState(ES_SYSTEM_REQUIRED));
  });
  worker.join();
  keeper.SetReport({});
  EXPECT_EQ(whileHeld, kHeld);
  EXPECT_EQ(afterwards & ES_SYSTEM_REQUIRED, 0u) << "still held: " << afterwards;
  EXPECT_THAT(reports, ElementsAre("keep awake: thread execution state set (ES_CONTINUOUS | "
                                   "ES_SYSTEM_REQUIRED)",
                                   "keep awake: thread execution state cleared"));
}

// A refusal holds nothing, so nothing is cleared later; the report says so.
TEST(ExecutionStateAwakeKeeperTest, ARefusalHoldsNothingAndSaysSo) {
  std::vector<std::uint32_t> flags;
  ExecutionStateAwakeKeeper keeper([&](std::uint32_t f) {
    flags.push_back(f);
    return 0u;
  });
  std::vector<std::string> reports;
  keeper.SetReport([&](const std::string& line) { reports.push_back(line); });
  EXPECT_EQ(keeper.KeepAwake("a test"), nullptr);
  keeper.SetReport({});
  EXPECT_THAT(flags, ElementsAre(kHeld));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_THAT(reports[0], ::testing::StartsWith(kKeepAwakeRefusal));
  EXPECT_THAT(reports[0], ::testing::HasSubstr("SetThreadExecutionState refused"));
}

}  // namespace
}  // namespace selkin::test
