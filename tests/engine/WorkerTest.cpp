// The worker's sequence, its pauses, its clean-up and its one completion message.

#include <gmock/gmock.h>

#include "serial/PortTables.h"
#include "support/EngineFixture.h"

namespace selkin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::string Failed(int code) {
  return "PostMessage 32770 " + std::to_string(code) + " 0";
}
constexpr const char* kDone = "PostMessage 32769 0 0";
// The system is kept awake from the worker's first act to its completion
// message, however the update ends.
const std::string kKeptAwake =
    RecordingAwakeKeeper::TakenEntry("A radio's firmware is being rewritten");
constexpr const char* kAwakeReleased = RecordingAwakeKeeper::kReleasedEntry;

// Clean-up undoes just what was done: timeouts are restored only if they were read, the port is
// closed only if it was opened, and the progress timer is killed only if it was armed. The
// completion message comes last, because the owner may start the next update as soon as it
// arrives.
class WorkerTest : public EngineFixture {};

TEST_F(WorkerTest, PortThatCannotBeOpenedIsNeitherRestoredNorClosed) {
  driver.refuseOpen = true;
  EXPECT_EQ(RunUpdate(), (PostedMessage{WM_UPDATE_FAILED, ERR_PORT_OPEN, 0}));
  EXPECT_THAT(log.Entries(), ElementsAre(kKeptAwake, "SetTimer 2 500", "OpenPort COM1",
                                         "KillTimer 2", kAwakeReleased, Failed(ERR_PORT_OPEN)));
  ExpectNoDeviations();
}

// Its line settings are the update's result; the driver gives back the rest.
TEST_F(WorkerTest, TheWorkerDeclaresItsOpenAnUpdates) {
  driver.refuseTimeoutRead = true;  // ends the update right after the open
  RunUpdate();
  EXPECT_EQ(driver.declaredForUpdate, FakeSerialDriver::kHandle);
}

TEST_F(WorkerTest, TimeoutsThatCannotBeReadAreNotRestored) {
  driver.refuseTimeoutRead = true;
  EXPECT_EQ(RunUpdate(), (PostedMessage{WM_UPDATE_FAILED, ERR_COMM, 0}));
  EXPECT_THAT(log.Entries(),
              ElementsAre(kKeptAwake, "SetTimer 2 500", "OpenPort COM1", "SaveAndClearTimeouts",
                          "ClosePort", "KillTimer 2", kAwakeReleased, Failed(ERR_COMM)));
  ExpectNoDeviations();
}

TEST_F(WorkerTest, TimeoutsThatCannotBeClearedAreRestoredAsRead) {
  driver.refuseTimeoutClear = true;
  const CommTimeouts before = driver.portTimeouts;
  EXPECT_EQ(RunUpdate(), (PostedMessage{WM_UPDATE_FAILED, ERR_COMM, 0}));
  EXPECT_THAT(log.Entries(), ElementsAre(kKeptAwake, "SetTimer 2 500", "OpenPort COM1",
                                         "SaveAndClearTimeouts", "RestoreTimeouts", "ClosePort",
                                         "KillTimer 2", kAwakeReleased, Failed(ERR_COMM)));
  EXPECT_EQ(driver.restored, before);
  ExpectNoDeviations();
}

TEST_F(WorkerTest, ProgressTimerThatCannotBeArmedMeansNoPortCallAtAll) {
  // A first update that opened and closed the port, so a stale handle would show.
  driver.Script(Turns(30, Exchange{Bytes(10, 0x00), {}}));
  EXPECT_EQ(RunUpdate(), (PostedMessage{WM_UPDATE_FAILED, ERR_NOT_DETECTED, 0}));
  const std::size_t firstUpdate = log.Entries().size();

  notify.refuseTimer = TIMER_PROGRESS;
  EXPECT_EQ(RunUpdate(), (PostedMessage{WM_UPDATE_FAILED, ERR_COMM, 0}));
  const std::vector<std::string> all = log.Entries();
  EXPECT_THAT(std::vector<std::string>(all.begin() + static_cast<long>(firstUpdate), all.end()),
              ElementsAre(kKeptAwake, "SetTimer 2 500", kAwakeReleased, Failed(ERR_COMM)));
  ExpectNoDeviations();
}

// Each update holds the system awake on its worker thread, which takes the hold
// and releases it; the owner's thread does neither.
TEST_F(WorkerTest, EachUpdateKeepsTheSystemAwakeOnItsOwnWorkerThread) {
  driver.refuseOpen = true;
  EXPECT_EQ(RunUpdate(), (PostedMessage{WM_UPDATE_FAILED, ERR_PORT_OPEN, 0}));
  driver.refuseOpen = false;
  driver.Script(FullUpdateTurns(images.View(), 128, 115200));
  EXPECT_EQ(RunUpdate(), (PostedMessage{WM_UPDATE_DONE, 0, 0}));
  engine.reset();

  const std::vector<RecordingAwakeKeeper::Event> events = awake.Events();
  ASSERT_EQ(events.size(), 4u);
  for (std::size_t update = 0; update < 2; ++update) {
    const RecordingAwakeKeeper::Event& taken = events[2 * update];
    const RecordingAwakeKeeper::Event& released = events[2 * update + 1];
    EXPECT_TRUE(taken.taken);
    EXPECT_EQ(taken.why, "A radio's firmware is being rewritten");
    EXPECT_FALSE(released.taken);
    EXPECT_NE(taken.thread, std::this_thread::get_id()) << "update " << update;
    EXPECT_EQ(released.thread, taken.thread) << "update " << update;
  }
  ExpectNoDeviations();
}

struct UnitCase {
  std::uint16_t unit;
  std::uint32_t verifyMaximum;
};

void PrintTo(const UnitCase& c, std::ostream* os) {
  *os << "unit " << c.unit;
}

class WorkerUpdateTest : public WorkerTest, public ::testing::WithParamInterface<UnitCase> {};

// A whole update against a radio that answers everything, with an image of a
// few written blocks among blank ones.
TEST_P(WorkerUpdateTest, SucceedsWithItsPausesAndEndsOnTheVerifyMaximum) {
  const UnitCase& c = GetParam();
  images.Set(0x0000, 0x12).Set(0x1000, 0x00).Set(0x2A7F, 0x34).Set(0x3FFFF, 0x56);
  const Turns linkUp = LinkUpTurns(images.boot);
  const Turns setup = SetupTurns(images.View(), c.unit, 115200);
  const Turns program = ProgramTurns(images.firmware, c.unit);
  driver.Script(FullUpdateTurns(images.View(), c.unit, 115200));

  EXPECT_EQ(RunUpdate("115200"), (PostedMessage{WM_UPDATE_DONE, 0, 0}));
  ExpectNoDeviations();
  EXPECT_TRUE(driver.ScriptDone());

  std::uint32_t position = 0;
  std::uint32_t maximum = 0;
  std::int16_t phase = 0;
  ASSERT_EQ(engine->GetProgress(&position, &maximum, &phase), 1);
  EXPECT_EQ(maximum, c.verifyMaximum);
  EXPECT_EQ(position, c.verifyMaximum);
  EXPECT_EQ(phase, PHASE_VERIFY);
  EXPECT_EQ(engine->BlockSize(), c.unit);

  // 618 pacing pauses during link-up, then 500 ms before the transfer, before
  // the verify and after it.
  auto bytes = [](const Turns& turns) {
    std::size_t n = 0;
    for (const Exchange& e : turns) n += e.expect.size();
    return n;
  };
  const std::vector<std::chrono::milliseconds> pauses = sleeper.Pauses();
  ASSERT_EQ(pauses.size(), 621u);
  EXPECT_EQ(std::count(pauses.begin(), pauses.end() - 3, std::chrono::milliseconds(10)), 618);
  EXPECT_THAT(std::vector(pauses.end() - 3, pauses.end()),
              ElementsAre(std::chrono::milliseconds(500), std::chrono::milliseconds(500),
                          std::chrono::milliseconds(500)));
  const std::vector<std::size_t> at = sleeper.PausedAtWrite();
  EXPECT_EQ(at[618], bytes(linkUp) + bytes(setup));
  EXPECT_EQ(at[619], bytes(linkUp) + bytes(setup) + bytes(program));
  EXPECT_EQ(at[620], driver.written.size());

  EXPECT_THAT(log.WithoutReadTimer(),
              ElementsAre(kKeptAwake, "SetTimer 2 500", "OpenPort COM1", "SaveAndClearTimeouts",
                          "SetLineRate 9600", "SetLineRate 115200", "RestoreTimeouts", "ClosePort",
                          "KillTimer 2", kAwakeReleased, kDone));
}

INSTANTIATE_TEST_SUITE_P(Units, WorkerUpdateTest,
                         ::testing::Values(UnitCase{128, 24577}, UnitCase{1024, 3073}));

TEST_F(WorkerTest, RadioErrorCodeReachesTheOwnerUnchanged) {
  // 0x80 starts the second 128-byte block. The first block is blank and skipped, so the first
  // program frame is for 0x80.
  images.Set(0x80, 0x01);
  Turns turns = LinkUpTurns(images.boot);
  Append(turns, SetupTurns(images.View(), 128, 9600));
  turns.push_back(
      {ProgramFrame(0x80, std::span(images.firmware).subspan(0x80, 128)), {0xD0, 0x2A}});
  driver.Script(turns);
  // The reply 0xD0 0x2A carries the radio's code in its second byte, which becomes wParam as it
  // is.
  EXPECT_EQ(RunUpdate("9600"), (PostedMessage{WM_UPDATE_FAILED, 0x2A, 0}));
  ExpectNoDeviations();  // nothing was written after the error reply
}

struct StopPoint {
  const char* name;
  std::size_t atRead;  // index of the byte read when the owner steps in
  bool timeout;        // a read deadline passing instead of a cancel
  std::int16_t phase;
};
void PrintTo(const StopPoint& s, std::ostream* os) {
  *os << s.name;
}

class WorkerStopTest : public WorkerTest, public ::testing::WithParamInterface<StopPoint> {};

// A cancel or a passed deadline ends the update at once, cleans up in order, and
// the next update on the same engine starts with both flags cleared.
TEST_P(WorkerStopTest, EndsCleanlyAndTheNextUpdateStartsAfresh) {
  const StopPoint& s = GetParam();
  images.Set(0x0000, 0x12).Set(0x3FFFF, 0x56);
  const Turns full = FullUpdateTurns(images.View(), 128, 115200);
  driver.Script(full);
  std::size_t writtenWhenStopped = 0;
  driver.onRead = [&](std::size_t index) {
    if (index != s.atRead) return;
    writtenWhenStopped = driver.written.size();
    if (s.timeout) {
      engine->SignalTimeout();
    } else {
      engine->RequestCancel();
    }
  };
  const int expected = s.timeout ? ERR_TIMEOUT : ERR_CANCELLED;
  EXPECT_EQ(RunUpdate("115200"), (PostedMessage{WM_UPDATE_FAILED, expected, 0}));
  EXPECT_EQ(driver.written.size(), writtenWhenStopped) << "written after the stop";
  std::uint32_t position = 0;
  std::uint32_t maximum = 0;
  std::int16_t phase = 0;
  engine->GetProgress(&position, &maximum, &phase);
  EXPECT_EQ(phase, s.phase);
  const std::vector<std::string> entries = log.WithoutReadTimer();
  EXPECT_THAT(
      std::vector(entries.end() - 5, entries.end()),
      ElementsAre("RestoreTimeouts", "ClosePort", "KillTimer 2", kAwakeReleased, Failed(expected)));
  ExpectNoDeviations();
  EXPECT_EQ(engine->CancelFlag() + engine->TimeoutFlag(), 1);

  // The same engine and a radio started afresh: a clean success.
  driver.onRead = nullptr;
  driver.Restart(full);
  EXPECT_EQ(RunUpdate("115200"), (PostedMessage{WM_UPDATE_DONE, 0, 0}));
  ExpectNoDeviations();
}

// Reads are counted over the whole update, so these indexes are tied to this image, unit and rate,
// and a change to a scripted exchange shifts them. Read 1858 still belongs to set-up, while 1874,
// sixteen reads later, is already in the transfer.
INSTANTIATE_TEST_SUITE_P(
    Points, WorkerStopTest,
    ::testing::Values(StopPoint{"cancel during link-up", 500, false, PHASE_PREPARE},
                      StopPoint{"cancel during the transfer", 1874, false, PHASE_TRANSFER},
                      StopPoint{"deadline during set-up", 1858, true, PHASE_PREPARE},
                      StopPoint{"cancel during the verify", 2100, false, PHASE_VERIFY}));

struct PauseStop {
  const char* name;
  int pause;  // the pause around the phases (1 to 3) during which the cancel comes
  PostedMessage result;
  std::vector<bool> endedByWake;
  // A phase's first byte goes out before the cancel is looked at.
  std::size_t writtenAfter;
};
void PrintTo(const PauseStop& s, std::ostream* os) {
  *os << s.name;
}

class WorkerPauseStopTest : public WorkerTest, public ::testing::WithParamInterface<PauseStop> {};

// A cancel during a pause around the phases ends the pause at once: before a
// phase the update ends cancelled before its first byte, after the verify the
// verified update stands. Without a cancel each pause lasts its 500 ms.
TEST_P(WorkerPauseStopTest, ACancelEndsThePauseAndOnlyTheVerifiedUpdateStands) {
  const PauseStop& s = GetParam();
  images.Set(0x0000, 0x12).Set(0x3FFFF, 0x56);
  driver.Script(FullUpdateTurns(images.View(), 128, 115200));
  int pauses = 0;
  std::size_t writtenWhenCancelled = 0;
  sleeper.OnWakeablePause([&] {
    if (++pauses != s.pause) return;
    writtenWhenCancelled = driver.written.size();
    engine->RequestCancel();
  });
  EXPECT_EQ(RunUpdate("115200"), s.result);
  EXPECT_EQ(sleeper.EndedByWake(), s.endedByWake);
  EXPECT_EQ(driver.written.size(), writtenWhenCancelled + s.writtenAfter);
  ExpectNoDeviations();
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, WorkerPauseStopTest,
    ::testing::Values(
        PauseStop{"before the transfer", 1, {WM_UPDATE_FAILED, ERR_CANCELLED, 0}, {true}, 1},
        PauseStop{"before the verify", 2, {WM_UPDATE_FAILED, ERR_CANCELLED, 0}, {false, true}, 1},
        PauseStop{"after the verify", 3, {WM_UPDATE_DONE, 0, 0}, {false, false, true}, 0}));

}  // namespace
}  // namespace selkin::test
