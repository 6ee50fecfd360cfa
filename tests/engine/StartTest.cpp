// CFlashWriter::Start, GetProgress and the engine's life across updates.

#include <gmock/gmock.h>

#include <cstring>
#include <future>

#include "support/EngineFixture.h"

namespace selkin::test {
namespace {

using ::testing::ElementsAre;

// The worker logs and posts from its own thread, so a test that starts one checks the log's
// entries after a completion message, or after destroying the engine, which joins the worker.
class StartTest : public EngineFixture {};

struct Refusal {
  const char* name;
  bool withNotify;
  const char* port;
  const char* rate;
};
void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.name;
}

class StartRefusalTest : public StartTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(StartRefusalTest, StoresNothingAndStartsNoWorker) {
  const Refusal& r = GetParam();
  EXPECT_EQ(engine->Start(r.withNotify ? &notify : nullptr, r.port, r.rate, 0x12345), 0);
  EXPECT_EQ(engine->NotifyField(), nullptr);
  EXPECT_STREQ(engine->RateNameField(), "");
  EXPECT_STREQ(engine->PortNameField(), "");
  EXPECT_EQ(engine->RateMaskField(), 0u);
  engine.reset();  // joins any worker there might be
  // An empty log is proof only once the engine is gone: a worker's first act, arming the progress
  // timer, would have left an entry by then.
  EXPECT_TRUE(log.Entries().empty());
}

// Each row spoils one argument and leaves the other two acceptable, so a refusal has one cause.
// COM0 and COM17 lie just outside COM1 and COM16, which the tests below start with.
INSTANTIATE_TEST_SUITE_P(Cases, StartRefusalTest,
                         ::testing::Values(Refusal{"no notification", false, "COM1", "Auto"},
                                           Refusal{"no port name", true, nullptr, "Auto"},
                                           Refusal{"no rate name", true, "COM1", nullptr},
                                           Refusal{"auto in small letters", true, "COM1", "auto"},
                                           Refusal{"rate 1200", true, "COM1", "1200"},
                                           Refusal{"empty rate", true, "COM1", ""},
                                           Refusal{"rate with a trailing blank", true, "COM1",
                                                   "9600 "},
                                           Refusal{"COM0", true, "COM0", "9600"},
                                           Refusal{"COM17", true, "COM17", "9600"},
                                           Refusal{"com1 in small letters", true, "com1", "9600"},
                                           Refusal{"empty port", true, "", "9600"}));

TEST_F(StartTest, StoresTheLongestNamesWhole) {
  driver.refuseOpen = true;
  ASSERT_EQ(engine->Start(&notify, "COM16", "115200", 0x20000), 1);
  EXPECT_STREQ(engine->RateNameField(), "115200");
  // The six characters of 115200 and the closing null fill the 7 bytes exactly.
  EXPECT_EQ(engine->RateNameFieldSize(), 7u);
  EXPECT_STREQ(engine->PortNameField(), "COM16");
  // 0x20000 is bit 17 alone, so a mask cut to 16 bits would read back as 0.
  EXPECT_EQ(engine->RateMaskField(), 0x20000u);
  ASSERT_TRUE(notify.WaitForMessage());
  EXPECT_THAT(log.Entries(), ::testing::Contains("OpenPort COM16"));
}

TEST_F(StartTest, AcceptsAutoAndEveryTableName) {
  driver.refuseOpen = true;
  for (const char* rate : {"Auto", "115200", "57600", "38400", "19200", "9600", "4800", "2400"}) {
    // One engine serves all eight names, so each pass waits for its completion message; Start
    // returns 0 while an update still runs.
    ASSERT_EQ(engine->Start(&notify, "COM16", rate, 0), 1) << rate;
    EXPECT_TRUE(notify.WaitForMessage());
  }
}

TEST_F(StartTest, RefusesWhileAnUpdateRunsAndJoinsAFinishedOne) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  driver.refuseOpen = true;
  // Holds the worker inside the open call, so the second Start is certain to meet a running
  // update. The future is shared because the later update on COM2 waits on it again; by then it is
  // ready and returns at once.
  driver.onOpen = [released] { released.wait(); };

  ASSERT_EQ(engine->Start(&notify, "COM1", "9600", 0), 1);
  EXPECT_EQ(engine->Start(&notify, "COM2", "4800", 0), 0);
  EXPECT_STREQ(engine->PortNameField(), "COM1");
  release.set_value();
  ASSERT_TRUE(notify.WaitForMessage());

  // Started again as soon as the completion message is there.
  EXPECT_EQ(engine->Start(&notify, "COM2", "4800", 0), 1);
  ASSERT_TRUE(notify.WaitForMessage());
  EXPECT_THAT(log.Entries(), ::testing::Contains("OpenPort COM2"));
}

// The engine never leaves a worker running on a destroyed object: an update in
// progress is cancelled and its worker joined, with the usual clean-up.
TEST_F(StartTest, DestroyingTheEngineCancelsAndJoinsARunningUpdate) {
  driver.realTime = true;  // the radio falls silent and no deadline will ever pass
  Turns turns = LinkUpTurns(images.boot);
  turns.resize(2);
  turns[1].reply.clear();
  driver.Script(turns);
  ASSERT_EQ(engine->Start(&notify, "COM1", "9600", 0), 1);
  ASSERT_TRUE(log.WaitFor("SetLineRate 9600"));

  engine.reset();
  EXPECT_THAT(notify.Messages(), ElementsAre(PostedMessage{WM_UPDATE_FAILED, ERR_CANCELLED, 0}));
  const std::vector<std::string> entries = log.WithoutReadTimer();
  EXPECT_THAT(std::vector(entries.end() - 5, entries.end()),
              ElementsAre("RestoreTimeouts", "ClosePort", "KillTimer 2",
                          RecordingAwakeKeeper::kReleasedEntry, "PostMessage 32770 146 0"));
}

// Holds the worker in its first act, arming the progress timer, until released.
class HeldFirstStepNotify final : public UpdateNotify {
 public:
  HeldFirstStepNotify(UpdateNotify& inner, std::shared_future<void> released)
      : inner_(inner), released_(std::move(released)) {}
  bool SetTimer(unsigned id, unsigned periodMs) override {
    // This blocks the worker that arms the timer, not the test, which goes on to ask for the
    // cancel.
    if (id == TIMER_PROGRESS) released_.wait();
    return inner_.SetTimer(id, periodMs);
  }
  bool KillTimer(unsigned id) override { return inner_.KillTimer(id); }
  bool PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override {
    return inner_.PostMessage(message, wParam, lParam);
  }

 private:
  UpdateNotify& inner_;
  std::shared_future<void> released_;
};

// A cancel asked for as soon as Start has returned 1 is kept, however late the
// worker gets going: Start clears the flags before the worker exists, and the
// worker never clears them. Flags left set by an earlier update do not carry over.
TEST_F(StartTest, ACancelRightAfterStartIsNeverLost) {
  driver.Script(LinkUpTurns(images.boot));
  // Both flags start out set, so the zeros read after Start are its own work: the worker is still
  // held then.
  engine->SetFlags(1, 1);
  std::promise<void> release;
  HeldFirstStepNotify held(notify, release.get_future().share());

  ASSERT_EQ(engine->Start(&held, "COM1", "9600", 0), 1);
  EXPECT_EQ(engine->CancelFlag(), 0);
  EXPECT_EQ(engine->TimeoutFlag(), 0);
  engine->RequestCancel();
  release.set_value();

  EXPECT_EQ(notify.WaitForMessage(), (PostedMessage{WM_UPDATE_FAILED, ERR_CANCELLED, 0}));
  // The cancel was there before the first byte went out, yet one is written: the flag ends the
  // update before a second byte.
  EXPECT_EQ(driver.written.size(), 1u) << "more than the byte in flight was sent";
}

TEST_F(StartTest, GetProgressWritesNothingWhenAPlaceIsMissing) {
  engine->SetProgress(7, 1952, PHASE_PREPARE);
  // 99 differs from the 7 and 1952 set above, so a place filled despite a missing neighbour would
  // show.
  std::uint32_t position = 99;
  std::uint32_t maximum = 99;
  std::int16_t phase = 99;
  EXPECT_EQ(engine->GetProgress(nullptr, &maximum, &phase), 0);
  EXPECT_EQ(engine->GetProgress(&position, nullptr, &phase), 0);
  EXPECT_EQ(engine->GetProgress(&position, &maximum, nullptr), 0);
  EXPECT_EQ(position, 99u);
  EXPECT_EQ(maximum, 99u);
  EXPECT_EQ(phase, 99);

  EXPECT_EQ(engine->GetProgress(&position, &maximum, &phase), 1);
  EXPECT_EQ(position, 7u);
  EXPECT_EQ(maximum, 1952u);
  EXPECT_EQ(phase, PHASE_PREPARE);
}

TEST_F(StartTest, WorkerGivenNoEngineReturnsAtOnce) {
  EXPECT_EQ(EngineUnderTest::WorkerProc(nullptr), 0u);
  EXPECT_TRUE(log.Entries().empty());
}

}  // namespace
}  // namespace selkin::test
