// Rate match, synchronisation and the echoed boot-program upload.

#include <gmock/gmock.h>

#include "support/EngineFixture.h"

namespace selkin::test {
namespace {

using ::testing::ElementsAre;

class LinkUpTest : public EngineFixture {
 protected:
  void SetUp() override { AttachForSteps(); }
  std::size_t WrittenAt(std::uint32_t rate) const {
    return static_cast<std::size_t>(
        std::count(driver.writeRates.begin(), driver.writeRates.end(), rate));
  }
};

TEST_F(LinkUpTest, FirstBurstAnsweredCountsEveryByteAndPacesTheUpload) {
  driver.Script(LinkUpTurns(images.boot));
  EXPECT_EQ(engine->LinkUp(), 0);
  ExpectNoDeviations();
  EXPECT_TRUE(driver.ScriptDone());
  EXPECT_THAT(Rates(), ElementsAre("9600"));
  EXPECT_EQ(engine->Position(), 1865u);

  // A 10 ms pause after the echo of every program byte whose index is a
  // multiple of 3: the first after byte 0, the last after byte 1851.
  const std::vector<std::chrono::milliseconds> pauses = sleeper.Pauses();
  ASSERT_EQ(pauses.size(), 618u);
  EXPECT_EQ(std::count(pauses.begin(), pauses.end(), std::chrono::milliseconds(10)), 618);
  const std::vector<std::size_t> at = sleeper.PausedAtWrite();
  const std::size_t beforeProgram = 10 + 3;  // burst, 0x55, 0x07, 0x3C
  for (std::size_t i = 0; i < at.size(); ++i) {
    ASSERT_EQ(at[i], beforeProgram + 3 * i + 1) << "pause " << i;
  }
  EXPECT_EQ(at.back(), beforeProgram + 1852);
}

TEST_F(LinkUpTest, RadioAnsweringOnlyAt2400GetsTenBurstsAtEachHigherRate) {
  driver.Script(LinkUpTurns(images.boot, 20));
  EXPECT_EQ(engine->LinkUp(), 0);
  ExpectNoDeviations();
  EXPECT_THAT(Rates(), ElementsAre("9600", "4800", "2400"));
  EXPECT_EQ(WrittenAt(9600), 100u);
  EXPECT_EQ(WrittenAt(4800), 100u);
  EXPECT_EQ(engine->Position(), 20 * 10 + 1865u);
}

TEST_F(LinkUpTest, SilentRadioIsNotDetectedAfter300ZeroBytes) {
  driver.Script(Turns(30, Exchange{Bytes(10, 0x00), {}}));
  EXPECT_EQ(engine->LinkUp(), ERR_NOT_DETECTED);
  ExpectNoDeviations();
  EXPECT_TRUE(driver.ScriptDone());
  EXPECT_EQ(driver.written, Bytes(300, 0x00));
  // A burst with nothing waiting is followed by the next without any wait.
  EXPECT_EQ(driver.waits, 0u);
}

TEST_F(LinkUpTest, WrongAnswerToABurstIsNoMatchButALaterZeroIs) {
  Turns turns{{Bytes(10, 0x00), {0xFF}}};
  Append(turns, LinkUpTurns(images.boot));
  driver.Script(turns);
  EXPECT_EQ(engine->LinkUp(), 0);
  ExpectNoDeviations();
  EXPECT_THAT(Rates(), ElementsAre("9600"));
}

TEST_F(LinkUpTest, RateThatCannotBeSetIsPassedOverWithoutWriting) {
  driver.refusedRates = {9600};
  driver.Script(LinkUpTurns(images.boot));
  EXPECT_EQ(engine->LinkUp(), 0);
  ExpectNoDeviations();
  EXPECT_THAT(Rates(), ElementsAre("9600", "4800"));
  EXPECT_EQ(WrittenAt(9600), 0u);
}

TEST_F(LinkUpTest, CancelDuringTheMatchIsReportedAsCancel) {
  driver.Script(Turns(30, Exchange{Bytes(10, 0x00), {}}));
  engine->RequestCancel();
  EXPECT_EQ(engine->LinkUp(), ERR_CANCELLED);
  EXPECT_EQ(driver.written.size(), 1u);
}

TEST_F(LinkUpTest, CancelSeenOnlyByTheLastAnswerCheckLeavesNotDetected) {
  Turns turns(29, Exchange{Bytes(10, 0x00), {}});
  turns.push_back({Bytes(10, 0x00), {0x00}});
  driver.Script(turns);
  driver.onRead = [&](std::size_t) { engine->RequestCancel(); };
  EXPECT_EQ(engine->LinkUp(), ERR_NOT_DETECTED);
  EXPECT_EQ(driver.written.size(), 300u);
}

struct LinkFault {
  const char* name;
  std::size_t turn;  // the turn of LinkUpTurns whose reply is replaced
  Bytes reply;
  std::uint64_t delayMs;
  int result;
};
void PrintTo(const LinkFault& f, std::ostream* os) {
  *os << f.name;
}

class LinkUpFaultTest : public LinkUpTest, public ::testing::WithParamInterface<LinkFault> {};

// After the match every answer must be the one expected, in time; the first
// that is not ends link-up and nothing more is written.
TEST_P(LinkUpFaultTest, EndsAtTheFaultAndWritesNothingMore) {
  const LinkFault& f = GetParam();
  Turns turns = LinkUpTurns(images.boot);
  turns[f.turn].reply = f.reply;
  turns[f.turn].delayMs = f.delayMs;
  std::size_t writesUpToFault = 0;
  for (std::size_t i = 0; i <= f.turn; ++i) writesUpToFault += turns[i].expect.size();
  turns.resize(f.turn + 1);
  driver.Script(turns);

  EXPECT_EQ(engine->LinkUp(), f.result);
  ExpectNoDeviations();
  EXPECT_EQ(driver.written.size(), writesUpToFault);
}

// Turn 0 is the burst, 1 the synchronisation, 2 and 3 the size bytes, 4 + k
// program byte k, 1856 the completion byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkUpFaultTest,
    ::testing::Values(LinkFault{"sync answered 0xAB", 1, {0xAB}, 0, ERR_COMM},
                      LinkFault{"sync not answered", 1, {}, 0, ERR_TIMEOUT},
                      LinkFault{"size byte echoed 0x3D", 3, {0x3D}, 0, ERR_COMM},
                      LinkFault{"1000th program byte echoed wrongly", 4 + 999, {0x5A}, 0, ERR_COMM},
                      LinkFault{"echo after more than 1 s", 2, {0x07}, 1001, ERR_TIMEOUT},
                      LinkFault{"completion byte wrong", 1856, {0xAB}, 0, ERR_COMM},
                      LinkFault{
                          "completion byte later than 5 s", 1856, {0xAA}, 10 + 5001, ERR_TIMEOUT}));

struct EchoCase {
  const char* name;
  Bytes burstReply;
  Bytes syncReply;
  int result;
  bool echoes;  // LineEchoesWhatWasSent
};
void PrintTo(const EchoCase& c, std::ostream* os) {
  *os << c.name;
}

class LinkUpEchoTest : public LinkUpTest, public ::testing::WithParamInterface<EchoCase> {};

// A cable whose pins are joined gives back the bursts and the sync request:
// the failure says that the line echoes, which a radio's wrong answer does not.
TEST_P(LinkUpEchoTest, ALineThatGivesBackWhatWasSentIsToldApartFromAWrongAnswer) {
  const EchoCase& c = GetParam();
  driver.Script({{Bytes(10, 0x00), c.burstReply}, {{0x55}, c.syncReply}});
  EXPECT_EQ(engine->LinkUp(), c.result);
  const FailureDetail detail = engine->GetFailureDetail();
  EXPECT_EQ(detail.step, UpdateStep::kSync);
  EXPECT_EQ(LineEchoesWhatWasSent(detail), c.echoes) << DescribeFailure(detail);
  EXPECT_EQ(engine->LinkRate(), 9600u);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LinkUpEchoTest,
    ::testing::Values(
        EchoCase{"the whole burst back, then the request", Bytes(10, 0x00), {0x55}, ERR_COMM, true},
        EchoCase{"one zero back, then the request", {0x00}, {0x55}, ERR_COMM, true},
        EchoCase{"the radio's match, then a wrong sync answer", {0x00}, {0xAB}, ERR_COMM, false},
        EchoCase{"the radio's match, then no sync answer", {0x00}, {}, ERR_TIMEOUT, false}));

TEST_F(LinkUpTest, CompletionByteFourSecondsAfterTheLastPauseIsAccepted) {
  Turns turns = LinkUpTurns(images.boot);
  turns.back().delayMs = 10 + 4000;  // counted from the last echo, before its pause
  driver.Script(turns);
  EXPECT_EQ(engine->LinkUp(), 0);
  EXPECT_EQ(notify.ReadDeadlines().back(), 5000u);
}

}  // namespace
}  // namespace selkin::test
