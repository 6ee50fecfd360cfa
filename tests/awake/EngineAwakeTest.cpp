// Whole updates against the simulated radio with the system kept awake through
// the real logind keeper, on a private bus with a stand-in logind: the lock is
// held before the first byte goes out and given back however the update ends,
// and an update that gets no lock goes on as it would have.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSystemBus.h"
#include "awake/LogindAwakeKeeper_linux.h"
#include "engine/FlashWriter.h"
#include "serial/PortTables.h"
#include "sim/SimSerialDriver.h"
#include "support/EventLog.h"
#include "support/FakeSleeper.h"
#include "support/RecordingNotify.h"
#include "support/SimOnVirtualTime.h"

namespace selkin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kInhibit =
    "inhibit 1 sleep:idle|Selkin Update|A radio's firmware is being rewritten|block";
constexpr const char* kTaken = "keep awake: logind inhibitor lock taken (sleep:idle, block)";
constexpr const char* kReleased = "keep awake: inhibitor lock released";

// The radio in this process on virtual time, the keeper's report in the log that
// the notification writes its timers and completion message to.
class AwakeUpdate : public ::testing::Test {
 protected:
  void Build(sim::RadioOptions options) {
    radio = std::make_unique<sim::SimSerialDriver>(std::move(options), "COM1");
    line = std::make_unique<SimOnVirtualTime>(*radio, time);
    keeper.SetReport([this](const std::string& text) { log.Add(text); });
    engine = std::make_unique<CFlashWriter>(*line, sleeper, keeper);
    time.SetTickHandler([this](unsigned id) {
      if (id == TIMER_READ) engine->SignalTimeout();
    });
    line->onStuck = [this] { engine->RequestCancel(); };
  }

  PostedMessage Run(const char* port = "COM1") {
    EXPECT_EQ(engine->Start(&notify, port, "115200", 0), 1);
    const std::optional<PostedMessage> message = notify.WaitForMessage();
    engine.reset();
    EXPECT_TRUE(message.has_value());
    return message.value_or(PostedMessage{0, -1, -1});
  }

  void TearDown() override { keeper.SetReport({}); }

  VirtualTime time;
  EventLog log;
  RecordingNotify notify{time, log};
  FakeSleeper sleeper{time};
  LogindAwakeKeeper keeper;
  std::unique_ptr<sim::SimSerialDriver> radio;
  std::unique_ptr<SimOnVirtualTime> line;
  std::unique_ptr<CFlashWriter> engine;
};

struct Ending {
  const char* name;
  std::function<void(sim::RadioOptions&)> shape;
  int result;                                 // the completion message's code (0: WM_UPDATE_DONE)
  const char* port = "COM1";                  // another name: the port cannot be opened
  sim::Stage cancelAt = sim::Stage::kFailed;  // kFailed: no cancel
};
void PrintTo(const Ending& e, std::ostream* os) {
  *os << e.name;
}

class AwakeEndingTest : public AwakeUpdate, public ::testing::WithParamInterface<Ending> {};

TEST_P(AwakeEndingTest, HeldBeforeTheFirstByteAndGivenBackBeforeTheMessage) {
  const Ending& e = GetParam();
  PrivateSystemBus bus(StandInLogind::kLocks);
  ASSERT_EQ(bus.Failure(), "");
  // Counted before the engine, whose own descriptors go with it.
  const std::size_t descriptors = OpenDescriptorCount();
  sim::RadioOptions options;
  if (e.shape) e.shape(options);
  Build(options);
  std::optional<std::vector<std::string>> atFirstByte;
  line->beforeWrite = [&](sim::Stage stage, std::size_t written) {
    // Asked on the worker, as the byte is about to go: logind has the lock.
    if (written == 0) atFirstByte = bus.Lines();
    if (stage == e.cancelAt) engine->RequestCancel();
  };

  const PostedMessage message = Run(e.port);
  EXPECT_EQ(message, (e.result == 0 ? PostedMessage{WM_UPDATE_DONE, 0, 0}
                                    : PostedMessage{WM_UPDATE_FAILED, e.result, 0}));
  if (std::string(e.port) == "COM1") {
    ASSERT_TRUE(atFirstByte.has_value()) << "nothing was sent";
    EXPECT_THAT(*atFirstByte, ElementsAre(kInhibit));
  }
  EXPECT_TRUE(bus.WaitForLine("released 1"));
  EXPECT_THAT(bus.Lines(), ElementsAre(kInhibit, "released 1")) << "one lock, closed";
  EXPECT_EQ(OpenDescriptorCount(), descriptors);

  // Taken before the progress timer, the worker's first act; released after its
  // clean-up and before its message, its last.
  const std::vector<std::string> entries = log.Entries();
  ASSERT_GE(entries.size(), 4u);
  EXPECT_EQ(entries[0], kTaken);
  EXPECT_EQ(entries[1], "SetTimer 2 500");
  EXPECT_THAT(std::vector(entries.end() - 3, entries.end()),
              ElementsAre("KillTimer 2", kReleased, StartsWith("PostMessage ")));
  EXPECT_EQ(std::count(entries.begin(), entries.end(), kReleased), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, AwakeEndingTest,
    ::testing::Values(Ending{"success", nullptr, 0},
                      Ending{"a silent radio", [](sim::RadioOptions& o) { o.silent = true; },
                             ERR_NOT_DETECTED},
                      Ending{"an error reply",
                             [](sim::RadioOptions& o) {
                               o.faults.push_back(
                                   sim::Fault::Error(sim::ReplyPoint::kBlock, 0x2A, 3));
                             },
                             0x2A},
                      Ending{"a cancel during the transfer", nullptr, ERR_CANCELLED, "COM1",
                             sim::Stage::kProgramming},
                      Ending{"a port that cannot be opened", nullptr, ERR_PORT_OPEN, "COM2"}));

// Without a lock the update runs as it would have, and the report says why.
TEST_F(AwakeUpdate, WithoutABusTheUpdateGoesOnAndSaysWhy) {
  const SystemBusAddress nowhere("unix:path=/nonexistent/selkin-no-bus");
  Build({});
  EXPECT_EQ(Run(), (PostedMessage{WM_UPDATE_DONE, 0, 0}));
  EXPECT_TRUE(radio->Violations().empty());
  const std::vector<std::string> entries = log.Entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_THAT(entries[0], StartsWith(kKeepAwakeRefusal));
  EXPECT_THAT(entries[0], HasSubstr("no system bus at unix:path=/nonexistent/selkin-no-bus"));
  EXPECT_EQ(std::count(entries.begin(), entries.end(), kReleased), 0);
}

TEST_F(AwakeUpdate, OnABusWithoutLogindTheUpdateGoesOnAndSaysWhy) {
  PrivateSystemBus bus(StandInLogind::kNone);
  ASSERT_EQ(bus.Failure(), "");
  Build({});
  EXPECT_EQ(Run(), (PostedMessage{WM_UPDATE_DONE, 0, 0}));
  EXPECT_TRUE(radio->Violations().empty());
  const std::vector<std::string> entries = log.Entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_THAT(entries[0], StartsWith(kKeepAwakeRefusal));
  EXPECT_THAT(entries[0], HasSubstr("org.freedesktop.DBus.Error.ServiceUnknown"));
}

}  // namespace
}  // namespace selkin::test
