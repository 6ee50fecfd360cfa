// The record of protocol breaches, and bytes that cross between different rates.
#include <gtest/gtest.h>

#include "InProcessRadioFixture.h"

namespace selkin::sim::test {
namespace {

// Neighbouring bytes differ, so the block is never blank. The seed is the first byte and the sum
// wraps modulo 256; Data(1) runs from 01 to 80.
Bytes Data(std::uint8_t seed) {
  Bytes data(128);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(seed + i);
  return data;
}

Bytes BlockAt(std::uint32_t address, const Bytes& data = Data(1)) {
  return BlockFrame(address, data.data(), data.size());
}

// Only the checksum is off by one. The size stays 1367, so the checksum is what the radio has to
// object to.
Bytes BadUploadChecksum() {
  Bytes frame = UploadFrame(1367);
  ++frame.back();
  return frame;
}

struct BreachCase {
  const char* name;
  Stage stage;  // where the radio waits when the frame arrives
  // The upload of another size is nothing but its length field, 0x0388 = 904: the radio refuses it
  // there, before any data, because it expects 905.
  Bytes frame;
  // How many bytes Exchange waits for. Where no reply is due it is zero, and the check for silence
  // comes later in the test.
  std::size_t replyLength;
  // A refusal begins with the command byte with its top bit set, 0x10 becoming 0x90. A refused
  // upload carries the command that opened it, hence C0 after 40 and C3 after 43.
  Bytes replyStart;      // what the reply begins with
  const char* recorded;  // part of the violation's text
  bool ends;             // the radio gives up: an error reply or nothing
};

void PrintTo(const BreachCase& c, std::ostream* os) {
  *os << c.name;
}

class Breach : public InProcessRadio, public ::testing::WithParamInterface<BreachCase> {};

// Reach has to bring the radio to the stage without a breach, so that the single violation found
// belongs to the frame sent here.
TEST_P(Breach, IsRecordedAndAnswered) {
  const BreachCase& k = GetParam();
  Open();
  Reach(k.stage);
  const Bytes reply = client_->Exchange(k.frame, k.replyLength);
  ASSERT_GE(reply.size(), k.replyStart.size());
  EXPECT_EQ(Bytes(reply.data(), reply.data() + k.replyStart.size()), k.replyStart);
  const auto violations = driver_->Violations();
  ASSERT_EQ(violations.size(), 1u) << ViolationTexts();
  EXPECT_NE(violations[0].text.find(k.recorded), std::string::npos) << violations[0].text;
  EXPECT_EQ(violations[0].stage, k.stage);

  // A breach that does not end the session leaves the radio in the same stage.
  if (!k.ends) {
    EXPECT_EQ(StageNow(), k.stage);
    return;
  }
  // Whatever the tool sends after that is counted, answered by nothing, recorded once.
  EXPECT_EQ(StageNow(), Stage::kFailed);
  // Both bytes are commands that other stages answer. They count as two bytes but add a single
  // record, so the list grows from one entry to two.
  ASSERT_TRUE(line_->Write({0x4F, 0x27}));
  EXPECT_TRUE(Arrived().empty());
  EXPECT_EQ(driver_->BytesAfterFailure(), 2u);
  EXPECT_EQ(driver_->Violations().size(), 2u);
  EXPECT_EQ(driver_->Violations().back().text, "bytes after the session ended");
}

// The address cases sit at the limits. 0x40 is 64, not a multiple of the 128-byte unit; 0x40000 is
// the first address past the 262144-byte flash; 0x3FF80 is the last block, so reading 256 bytes
// from it runs 128 bytes over the end. A blank block and a read out of order are recorded, yet
// still answered as usual.
INSTANTIATE_TEST_SUITE_P(
    Radio, Breach,
    ::testing::Values(
        BreachCase{"WrongChecksum",
                   Stage::kDeviceSelect,
                   {0x10, 0x04, 0x30, 0x31, 0x31, 0x34, 0x27},
                   2,
                   {0x90, 0x11},
                   "wrong checksum",
                   true},
        BreachCase{"WrongLength",
                   Stage::kDeviceSelect,
                   WithChecksum({0x10, 0x03, 0x30, 0x31, 0x31}),
                   2,
                   {0x90, 0x2B},
                   "3 data bytes",
                   true},
        BreachCase{"WrongDeviceCode",
                   Stage::kDeviceSelect,
                   WithChecksum({0x10, 0x04, 0x30, 0x31, 0x31, 0x35}),
                   2,
                   {0x90, 0x21},
                   "device code",
                   true},
        BreachCase{"UnknownCommand",
                   Stage::kUnitInquiry,
                   {0x22},
                   2,
                   {0xA2, 0x80},
                   "unknown command 22",
                   true},
        BreachCase{
            "WrongOrder", Stage::kUnitInquiry, {0x40}, 2, {0xC0, 0x80}, "out of order", true},
        BreachCase{"ConfirmationOtherThan06",
                   Stage::kRateConfirm,
                   {0x15},
                   0,
                   {},
                   "rate confirmation",
                   true},
        BreachCase{"UploadOfAnotherSize",
                   Stage::kTransitionUpload,
                   {0x00, 0x00, 0x03, 0x88},
                   2,
                   {0xC0, 0x12},
                   "expected 905",
                   true},
        BreachCase{"UploadChecksum",
                   Stage::kSelectionUpload,
                   BadUploadChecksum(),
                   2,
                   {0xC3, 0x11},
                   "wrong checksum",
                   true},
        BreachCase{"BlankBlockSent",
                   Stage::kProgramming,
                   BlockAt(0, Bytes(128, 0xFF)),
                   1,
                   {0x06},
                   "blank block",
                   false},
        BreachCase{"BlockOffTheUnitBoundary",
                   Stage::kProgramming,
                   BlockAt(0x40),
                   2,
                   {0xD0, 0x2A},
                   "boundary",
                   true},
        BreachCase{"BlockOutsideTheFlash",
                   Stage::kProgramming,
                   BlockAt(0x40000),
                   2,
                   {0xD0, 0x2A},
                   "outside the flash",
                   true},
        BreachCase{"ReadOutOfOrder",
                   Stage::kVerify,
                   ReadFrame(0x80, 128),
                   134,
                   {0x52, 0, 0, 0, 0x80},
                   "expected the block at 0x00000000",
                   false},
        BreachCase{"ReadOutsideTheFlash",
                   Stage::kVerify,
                   ReadFrame(0x3FF80, 256),
                   2,
                   {0xD2, 0x2A},
                   "outside the flash",
                   true}),
    [](const ::testing::TestParamInfo<BreachCase>& tested) {
      // GoogleTest makes this part of the test name, so the names must be unique and hold only
      // letters, digits and underscores.
      return std::string(tested.param.name);
    });

TEST_F(InProcessRadio, BlockWrittenTwiceIsRefused) {
  Open();
  Reach(Stage::kProgramming);
  ASSERT_TRUE(client_->Expect(BlockAt(0), {0x06})) << client_->Error();
  // The data differs from the first write, so the comparison below can tell that the refused block
  // did not replace it.
  ASSERT_TRUE(client_->Expect(BlockAt(0, Data(9)), {0xD0, 0x53})) << client_->Error();
  EXPECT_EQ(Bytes(driver_->Radio().Flash().begin(), driver_->Radio().Flash().begin() + 128),
            Data(1));
  EXPECT_NE(ViolationTexts().find("written twice"), std::string::npos);
}

TEST_F(InProcessRadio, MissingStatusInquiryAfterTheFifthBlockIsRecordedOnce) {
  Open();
  Reach(Stage::kProgramming);
  for (std::uint32_t block = 0; block < 8; ++block) {
    ASSERT_TRUE(
        client_->Expect(BlockAt(block * 128, Data(static_cast<std::uint8_t>(block))), {0x06}))
        << client_->Error();
    // block counts from zero: the fifth position is block 4, and the breach shows only when block
    // 5 arrives with no status inquiry before it. Blocks 6 and 7 add no second record.
    EXPECT_EQ(driver_->Violations().size(), block < 5 ? 0u : 1u) << block;
  }
  ASSERT_TRUE(client_->Expect(EndRecord(), {0x06})) << client_->Error();
  EXPECT_EQ(ViolationTexts(), "no status inquiry after the fifth block position\n");
}

TEST_F(InProcessRadio, ByteSentAtAnotherRateArrivesGarbled) {
  Open();
  Reach(Stage::kSync);
  // Only the client's side changes; the radio goes on listening at 9600, does not recognise the 55
  // and stays in kSync.
  ASSERT_TRUE(line_->SetRate(4800));
  ASSERT_TRUE(line_->Write({0x55}));
  EXPECT_TRUE(Arrived().empty());
  EXPECT_EQ(StageNow(), Stage::kSync);
  const TranscriptEntry last = driver_->Radio().Transcript().back();
  EXPECT_TRUE(last.garbled);
  EXPECT_EQ(last.byte, Garbled(0x55));
  EXPECT_NE(ViolationTexts().find("sent at 4800 bps while the radio listens at 9600 bps"),
            std::string::npos);
}

TEST_F(InProcessRadio, ClientThatConfirmsAtTheOldRateFails) {
  Open();
  Reach(Stage::kNewRate);
  ASSERT_TRUE(client_->Expect(NewRateFrame(115200), {0x06})) << client_->Error();
  // The radio moved to 115200 once it had acknowledged the rate command, so this byte reaches it
  // garbled and does not count as the confirmation.
  ASSERT_TRUE(line_->Write({0x06}));  // still at 9600
  EXPECT_TRUE(Arrived().empty());
  EXPECT_EQ(StageNow(), Stage::kFailed);
  EXPECT_NE(ViolationTexts().find("rate confirmation"), std::string::npos);
}

TEST_F(InProcessRadio, ClientThatMovesBeforeTheRateCommandIsNotUnderstood) {
  Open();
  Reach(Stage::kNewRate);
  ASSERT_TRUE(line_->SetRate(115200));
  // The radio hears 3F garbled, an unknown command, and refuses it at 9600; the
  // client hears that refusal garbled in turn.
  const std::uint8_t heard = Garbled(0x3F);
  // The radio gives up on the first byte, so these two bytes are its whole reply; the rest of the
  // frame draws no answer.
  const Bytes reply = client_->Exchange(NewRateFrame(115200), 2);
  EXPECT_EQ(reply, (Bytes{Garbled(heard | 0x80), Garbled(kErrCommand)}));
  EXPECT_EQ(StageNow(), Stage::kFailed);
}

TEST_F(InProcessRadio, ReplyHeardAtAnotherRateArrivesGarbled) {
  RadioOptions options;
  // Late enough that the client has surely moved before the acknowledge arrives.
  options.faults = {Fault::Delay(ReplyPoint::kNewRate, std::chrono::milliseconds(500))};
  Open(options);
  Reach(Stage::kNewRate);
  // Write rather than Expect, which would wait for the acknowledge before the rate could change.
  ASSERT_TRUE(line_->Write(NewRateFrame(115200)));
  ASSERT_TRUE(line_->SetRate(115200));
  // Five seconds leave room for the 500 ms delay. The acknowledge still goes out at the old rate,
  // 9600.
  EXPECT_EQ(line_->Read(1, std::chrono::seconds(5)), Bytes{Garbled(0x06)});
}

}  // namespace
}  // namespace selkin::sim::test
