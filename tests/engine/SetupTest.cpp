// The set-up commands: unit, device, rate, the two program uploads and status.

#include <gmock/gmock.h>

#include "serial/PortTables.h"
#include "support/EngineFixture.h"

namespace selkin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Runs the engine's set-up steps one at a time against a scripted serial line, where a turn pairs
// the bytes the engine has to write with the reply it then reads. A test loads the script, calls a
// step, and compares its return code, the deviations from the script and the reply bytes left
// unread. Error replies here start with the command byte plus 0x80, so 0x10 is refused with 0x90,
// and carry a code in the second byte. The later tests join the steps: the whole device
// preparation, then the rate walk with its confirmation at the new line rate.
constexpr std::uint32_t kAllRates =
    BAUD_115200 | BAUD_57600 | BAUD_38400 | BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400;

class SetupTest : public EngineFixture {
 protected:
  // Attaches the engine before the test body runs, because the bodies call single steps directly
  // instead of starting a whole update.
  void SetUp() override { AttachForSteps(); }
};

TEST_F(SetupTest, FramesGoOutAsTheExamplesShow) {
  // The last byte makes the whole frame sum to 0 modulo 256: the first six bytes of the device
  // frame add up to 0xDA, and 0xDA + 0x26 = 0x100. Bytes three and four of a rate frame hold the
  // rate divided by 100, high byte first: 115200 gives 1152 = 0x0480, and 2400 gives 24 = 0x0018.
  driver.Script({{{0x10, 0x04, 0x30, 0x31, 0x31, 0x34, 0x26}, {0x06}},
                 {{0x3F, 0x06, 0x04, 0x80, 0x08, 0x98, 0x01, 0x01, 0x95}, {0x06}},
                 {{0x3F, 0x06, 0x00, 0x60, 0x08, 0x98, 0x01, 0x01, 0xB9}, {0x06}},
                 {{0x3F, 0x06, 0x00, 0x18, 0x08, 0x98, 0x01, 0x01, 0x01}, {0x06}}});
  EXPECT_EQ(engine->SelectDevice(), 0);
  EXPECT_EQ(engine->RequestRate(115200), 0);
  EXPECT_EQ(engine->RequestRate(9600), 0);
  EXPECT_EQ(engine->RequestRate(2400), 0);
  ExpectNoDeviations();
  EXPECT_TRUE(driver.ScriptDone());
  // The test's own frame builder agrees with the examples.
  EXPECT_EQ(NewRateFrame(115200), (Bytes{0x3F, 0x06, 0x04, 0x80, 0x08, 0x98, 0x01, 0x01, 0x95}));
  // The unit travels high byte first, so 128 is 0x00 0x80; 0x37 + 0x02 + 0x80 = 0xB9 leaves 0x47
  // as the checksum.
  EXPECT_EQ(UnitReply(128), (Bytes{0x37, 0x02, 0x00, 0x80, 0x47}));
  EXPECT_EQ(StatusReply(3), (Bytes{0x5F, 0x02, 0x03, 0x00, 0x9C}));
  EXPECT_EQ(StatusReply(4), (Bytes{0x5F, 0x02, 0x04, 0x00, 0x9B}));
}

struct UnitRow {
  Bytes reply;
  int result;
  std::uint32_t unit;      // m_nBlockSize afterwards (it starts at 77)
  std::size_t unreadLeft;  // bytes of the reply left in the queue
};

TEST_F(SetupTest, UnitInquiryAcceptsOnlyAWellFormedUnitReply) {
  // The last two rows separate length from checksum. A length byte of 3 is refused before the
  // payload is read, which leaves four bytes queued, while the one-byte reply has a valid checksum
  // (0x37 + 0x01 + 0x80 + 0x48 = 0x100) and fails for its size alone.
  const std::vector<UnitRow> rows = {
      {{0x37, 0x02, 0x00, 0x80, 0x47}, 0, 128, 0},
      {{0x37, 0x02, 0x01, 0x00, 0xC6}, 0, 256, 0},
      {{0x37, 0x02, 0x00, 0x80, 0x48}, ERR_COMM, 77, 0},  // checksum one off
      {{0xA7, 0x11}, ERR_COMM, 77, 0},                    // error reply: code not passed on
      {{0x06}, ERR_COMM, 77, 0},
      {{0x37, 0x03, 1, 2, 3, 4}, ERR_COMM, 77, 4},  // too long: refused after two bytes
      {{0x37, 0x01, 0x80, 0x48}, ERR_COMM, 77, 0},  // another size
  };
  for (const UnitRow& row : rows) {
    driver.Restart({{{0x27}, row.reply}});
    // Puts the unit back to 77 for every row. Otherwise the 256 taken by the second row would
    // still be there, and a refused reply could not be shown to leave the unit alone.
    engine->SetUnit(77);
    EXPECT_EQ(engine->InquireUnit(), row.result) << ::testing::PrintToString(row.reply);
    EXPECT_EQ(engine->BlockSize(), row.unit);
    EXPECT_EQ(driver.Unread(), row.unreadLeft);
  }
  ExpectNoDeviations();
}

struct CommandRow {
  const char* name;
  // Points to a step without arguments, so one test body can run different commands; steps that
  // take a value, such as CheckStatus, have tests of their own.
  int (EngineUnderTest::*step)();
  Bytes command;
  Bytes reply;
  int result;
  // Tells how far the step read: a refused reply may be dropped after its first byte, with the
  // rest still queued.
  std::size_t unreadLeft;
};
// GoogleTest finds this overload by argument type and prints the row's name for the parameter
// instead of its raw bytes.
void PrintTo(const CommandRow& r, std::ostream* os) {
  *os << r.name;
}

class SetupCommandTest : public SetupTest, public ::testing::WithParamInterface<CommandRow> {};

TEST_P(SetupCommandTest, JudgesTheReply) {
  const CommandRow& r = GetParam();
  driver.Script({{r.command, r.reply}});
  // The parentheses are required because a call binds tighter than ->*, and get() supplies the raw
  // pointer that ->* works on.
  EXPECT_EQ((engine.get()->*r.step)(), r.result);
  ExpectNoDeviations();
  EXPECT_TRUE(driver.ScriptDone());
  EXPECT_EQ(driver.Unread(), r.unreadLeft);
}

const Bytes kDeviceSelect{0x10, 0x04, 0x30, 0x31, 0x31, 0x34, 0x26};

// Only an error reply that belongs to the command and has a nonzero code passes that code on. 0xBF
// answers 0x3F, not 0x10, so it becomes ERR_COMM, and so does code 0, which would otherwise read
// as success. Enter programming reads a single byte, so 0x33 stays queued. The status rows with
// 0x9B and 0x8B have valid checksums and fail on their content.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupCommandTest,
    ::testing::Values(
        CommandRow{"device select acknowledged",
                   &EngineUnderTest::SelectDevice,
                   kDeviceSelect,
                   {0x06},
                   0,
                   0},
        CommandRow{"device select error 11",
                   &EngineUnderTest::SelectDevice,
                   kDeviceSelect,
                   {0x90, 0x11},
                   0x11,
                   0},
        CommandRow{"device select error of another command",
                   &EngineUnderTest::SelectDevice,
                   kDeviceSelect,
                   {0xBF, 0x11},
                   ERR_COMM,
                   0},
        CommandRow{"device select error code 0",
                   &EngineUnderTest::SelectDevice,
                   kDeviceSelect,
                   {0x90, 0x00},
                   ERR_COMM,
                   0},
        CommandRow{
            "confirmation answered 15", &EngineUnderTest::ConfirmRate, {0x06}, {0x15}, ERR_COMM, 0},
        CommandRow{"enter programming answered C0",
                   &EngineUnderTest::EnterProgramming,
                   {0x40},
                   {0xC0, 0x33},
                   ERR_COMM,
                   1},
        CommandRow{
            "user area acknowledged", &EngineUnderTest::SelectUserArea, {0x43}, {0x06}, 0, 0},
        CommandRow{"status 4 where 3 is due",
                   &EngineUnderTest::PrepareProgramming,
                   {0x4F},
                   {0x5F, 0x02, 0x04, 0x00, 0x9B},
                   ERR_COMM,
                   0},
        CommandRow{"status with a code in its fourth byte",
                   &EngineUnderTest::PrepareProgramming,
                   {0x4F},
                   {0x5F, 0x02, 0x03, 0x11, 0x8B},
                   ERR_COMM,
                   0},
        CommandRow{"status answered with an acknowledge",
                   &EngineUnderTest::PrepareProgramming,
                   {0x4F},
                   {0x06},
                   ERR_COMM,
                   0}));

TEST_F(SetupTest, CheckStatusComparesAllFiveBytes) {
  // The second reply differs from the first only in its checksum, 0x9D for 0x9C, so a comparison
  // that stopped at the status byte would accept it.
  driver.Script(
      {{{0x4F}, {0x5F, 0x02, 0x03, 0x00, 0x9C}}, {{0x4F}, {0x5F, 0x02, 0x03, 0x00, 0x9D}}});
  EXPECT_EQ(engine->CheckStatus(3), 0);
  EXPECT_EQ(engine->CheckStatus(3), ERR_COMM);
  ExpectNoDeviations();
}

TEST_F(SetupTest, UploadsCarryTheirLengthAndChecksumAndTheirOwnErrorReply) {
  const Bytes transition = UploadFrame(images.transition);
  const Bytes selection = UploadFrame(images.selection);
  // An upload opens with its length in four bytes, high byte first: 0x0389 is 905 and 0x0557 is
  // 1367.
  EXPECT_THAT(Bytes(transition.begin(), transition.begin() + 4), ElementsAre(0, 0, 0x03, 0x89));
  EXPECT_THAT(Bytes(selection.begin(), selection.begin() + 4), ElementsAre(0, 0, 0x05, 0x57));
  // The same reply, 0xC0 0x51, is a refusal with code 0x51 for the first program but a
  // communication error for the second, whose own error reply starts with 0xC3.
  driver.Script({{transition, {0xC0, 0x51}},
                 {selection, {0xC0, 0x51}},
                 {transition, {0x06}},
                 {selection, {0xC3, 0x52}}});
  EXPECT_EQ(engine->UploadTransitionProgram(), 0x51);
  EXPECT_EQ(engine->UploadSelectionProgram(), ERR_COMM);
  EXPECT_EQ(engine->UploadTransitionProgram(), 0);
  EXPECT_EQ(engine->UploadSelectionProgram(), 0x52);
  ExpectNoDeviations();
  // The position counts the bytes of refused uploads too: both frames went out twice, and only one
  // of the four was acknowledged.
  EXPECT_EQ(engine->Position(), 2 * (transition.size() + selection.size()));
}

TEST_F(SetupTest, DeviceErrorEndsTheSetUpBeforeTheRateIsChosen) {
  // The script ends with the refusal, so a rate frame sent after it would count as a deviation.
  driver.Script({{{0x27}, UnitReply(128)}, {kDeviceSelect, {0x90, 0x11}}});
  engine->ChooseRate("Auto", kAllRates);
  EXPECT_EQ(engine->PrepareDevice(), 0x11);
  ExpectNoDeviations();  // nothing written after the error reply
  EXPECT_TRUE(Rates().empty());
}

struct RateWalk {
  const char* name;
  const char* rateName;
  std::uint32_t mask;
  std::vector<std::pair<std::uint32_t, Bytes>> answers;  // rate frame sent, radio's answer
  int result;
  // Stays empty when no rate was acknowledged, since the line changes its rate only after the
  // radio has agreed to one.
  std::vector<std::string> lineRates;  // SetLineRate calls
  bool confirmed;
};
void PrintTo(const RateWalk& w, std::ostream* os) {
  *os << w.name;
}

class SelectRateTest : public SetupTest, public ::testing::WithParamInterface<RateWalk> {};

TEST_P(SelectRateTest, WalksTheRatesAsTheRadioAnswers) {
  const RateWalk& w = GetParam();
  Turns turns;
  for (const auto& [rate, answer] : w.answers) turns.push_back({NewRateFrame(rate), answer});
  if (w.confirmed) turns.push_back({{0x06}, {0x06}});
  driver.Script(turns);
  engine->ChooseRate(w.rateName, w.mask);
  driver.lineRate = 9600;  // the link-up rate

  EXPECT_EQ(engine->SelectRate(), w.result);
  ExpectNoDeviations();
  EXPECT_TRUE(driver.ScriptDone());
  EXPECT_EQ(Rates(), w.lineRates);
  // The rate the line was moved to is the one the engine reports settling on.
  EXPECT_EQ(engine->WorkingRate(), w.lineRates.empty() ? 0u : std::stoul(w.lineRates.back()));
  if (w.confirmed) {
    // Every frame asking for a rate went at the link-up rate, the confirmation at the new one.
    EXPECT_EQ(driver.writeRates.front(), 9600u);
    EXPECT_EQ(driver.writeRates.back(), std::stoul(w.lineRates.back()));
  }
}

const Bytes kAck{0x06};
// Code 0x24 is the one refusal that lets Auto go on to the next lower flagged rate; 0x25 ends the
// walk at once.
const Bytes kRejected{0xBF, 0x24};

// Auto asks from the highest flagged rate downwards and, when every one is refused, returns the
// last refusal. With an empty mask it writes nothing and returns ERR_COMM. A named rate ignores
// the mask: 2400 is the only rate asked for with all flags set, and it is still asked for with a
// mask of 0.
INSTANTIATE_TEST_SUITE_P(
    Walks, SelectRateTest,
    ::testing::Values(
        RateWalk{
            "auto, first rate taken", "Auto", kAllRates, {{115200, kAck}}, 0, {"115200"}, true},
        RateWalk{"auto, 115200 rejected, 57600 taken",
                 "Auto",
                 kAllRates,
                 {{115200, kRejected}, {57600, kAck}},
                 0,
                 {"57600"},
                 true},
        RateWalk{"auto, every rate rejected",
                 "Auto",
                 kAllRates,
                 {{115200, kRejected},
                  {57600, kRejected},
                  {38400, kRejected},
                  {19200, kRejected},
                  {9600, kRejected},
                  {4800, kRejected},
                  {2400, kRejected}},
                 0x24,
                 {},
                 false},
        RateWalk{"auto, unflagged rates skipped",
                 "Auto",
                 BAUD_38400 | BAUD_4800,
                 {{38400, kRejected}, {4800, kAck}},
                 0,
                 {"4800"},
                 true},
        RateWalk{"auto, another error stops the walk",
                 "Auto",
                 kAllRates,
                 {{115200, {0xBF, 0x25}}},
                 0x25,
                 {},
                 false},
        RateWalk{"auto, empty mask", "Auto", 0, {}, ERR_COMM, {}, false},
        RateWalk{"auto, rate error code 0",
                 "Auto",
                 kAllRates,
                 {{115200, {0xBF, 0x00}}},
                 ERR_COMM,
                 {},
                 false},
        RateWalk{"2400 whatever the mask", "2400", kAllRates, {{2400, kAck}}, 0, {"2400"}, true},
        RateWalk{"2400 rejected", "2400", 0, {{2400, kRejected}}, 0x24, {}, false}));

TEST_F(SetupTest, RateTheLineCannotTakeEndsWithoutConfirmation) {
  driver.Script({{NewRateFrame(57600), {0x06}}});
  driver.refusedRates = {57600};
  engine->ChooseRate("57600", 0);
  EXPECT_EQ(engine->SelectRate(), ERR_COMM);
  ExpectNoDeviations();  // no confirmation written
  EXPECT_EQ(engine->WorkingRate(), 0u);
}

}  // namespace
}  // namespace selkin::test
