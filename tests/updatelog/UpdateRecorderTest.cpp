/*
 * Tests how a recorder gathers one update into a record: the phases it is shown, the rate, the
 * notes and the trace, closed by Finish with the result. The steady clock is a field that the
 * tests move by hand, so every length is exact and nothing sleeps. The wall clock stands still and
 * supplies only the start time.
 */
#include <gmock/gmock.h>

#include <chrono>

#include "updatelog/UpdateRecorder.h"

namespace selkin {
// It has to stand in the namespace of PhaseSpan, since GoogleTest looks it up by the argument's
// type.
void PrintTo(const PhaseSpan& s, std::ostream* os) {
  *os << "phase " << s.phase << " at " << s.start.count() << " for " << s.length.count();
}
}  // namespace selkin

namespace selkin::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A recorder on clocks the test moves.
class UpdateRecorderTest : public ::testing::Test {
 protected:
  UpdateRecorder Make() {
    UpdateLogStart start;
    start.port.label = "COM3";
    start.rateAsked = "Auto";
    UpdateRecorder::Clocks clocks;
    clocks.wall = [] { return std::chrono::system_clock::time_point(1000s); };
    // The clock reads the fixture's field at each call, so moving the field moves time for a
    // recorder already made.
    clocks.steady = [this] { return steady; };
    return UpdateRecorder(start, clocks);
  }

  // It begins away from zero, so a span measured from the clock's origin instead of the recorder's
  // start would show.
  std::chrono::steady_clock::time_point steady{50s};
};

PhaseSpan Span(std::int16_t phase, std::chrono::milliseconds start,
               std::chrono::milliseconds length) {
  return {phase, start, length};
}

// Each phase begins where it is first seen and lasts until the next one
// begins, the last until the end; what a tick repeats, or shows of an older
// phase, changes nothing.
TEST_F(UpdateRecorderTest, TimesEachPhaseFromWhereItIsFirstSeen) {
  UpdateRecorder recorder = Make();
  steady += 100ms;
  // Phase 0 means that none has begun: it opens no span, and the first one starts only at 100 +
  // 400 = 500 ms.
  recorder.ObservePhase(0);
  steady += 400ms;
  recorder.ObservePhase(PHASE_PREPARE);
  steady += 500ms;
  recorder.ObservePhase(PHASE_PREPARE);
  steady += 9000ms;
  recorder.ObservePhase(PHASE_TRANSFER);
  steady += 500ms;
  // An older phase seen late must neither end the transfer nor open a second span for preparing.
  recorder.ObservePhase(PHASE_PREPARE);
  steady += 20000ms;
  recorder.ObservePhase(PHASE_VERIFY);
  steady += 7000ms;
  const UpdateRecord record = recorder.Finish(0, {});
  // Each length is the next start less its own: 10000 - 500 = 9500, 30500 - 10000 = 20500, and for
  // the last 37500 - 30500 = 7000.
  EXPECT_THAT(record.phases, ElementsAre(Span(PHASE_PREPARE, 500ms, 9500ms),
                                         Span(PHASE_TRANSFER, 10000ms, 20500ms),
                                         Span(PHASE_VERIFY, 30500ms, 7000ms)));
  EXPECT_EQ(record.elapsed, 37500ms);
  EXPECT_EQ(record.started, std::chrono::system_clock::time_point(1000s));
  EXPECT_EQ(record.header.port.label, "COM3");
}

TEST_F(UpdateRecorderTest, KeepsTheTraceOnlyAfterAFailure) {
  // The same calls are made for both results, so the result alone decides whether the trace is
  // kept.
  for (const int result : {0, ERR_TIMEOUT}) {
    UpdateRecorder recorder = Make();
    recorder.Trace().Push("[     0.000001] TX 00");
    recorder.Trace().Push("[     0.000002] RX 00");
    recorder.SetRateUsed(9600);
    // The later rate replaces the earlier one, while notes are added up in order.
    recorder.SetRateUsed(115200);
    recorder.Note("first");
    recorder.Note("second");
    FailureDetail detail(ERR_TIMEOUT, UpdateStep::kReadBlock, FailureCause::kNoAnswer);
    const UpdateRecord record = recorder.Finish(result, result == 0 ? FailureDetail{} : detail);
    EXPECT_EQ(record.result, result);
    EXPECT_EQ(record.rateUsed, 115200u);
    EXPECT_THAT(record.notes, ElementsAre("first", "second"));
    if (result == 0) {
      EXPECT_THAT(record.trace, IsEmpty());
    } else {
      EXPECT_THAT(record.trace, ElementsAre("[     0.000001] TX 00", "[     0.000002] RX 00"));
      EXPECT_EQ(record.traceLines, 2u);
      EXPECT_EQ(record.detail.step, UpdateStep::kReadBlock);
    }
  }
}

TEST_F(UpdateRecorderTest, EndsWithNoPhaseWhenNoneBegan) {
  UpdateRecorder recorder = Make();
  steady += 3s;
  // The time that passed still counts as elapsed, though no phase claims it, and the rate stays
  // unset instead of reading 0.
  const UpdateRecord record = recorder.Finish(ERR_PORT_OPEN, {});
  EXPECT_THAT(record.phases, IsEmpty());
  EXPECT_EQ(record.elapsed, 3s);
  EXPECT_FALSE(record.rateUsed.has_value());
}

}  // namespace
}  // namespace selkin::test
