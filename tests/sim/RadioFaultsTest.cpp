// Faults on demand: what the radio sends instead, and that it then expects
// nothing more from a sound tool.
#include <gtest/gtest.h>

#include "InProcessRadioFixture.h"

namespace selkin::sim::test {
namespace {

// Builds a block frame whose 128 data bytes count from 0 to 127. The data does not depend on the
// address, and no two bytes in a block are equal, so a shifted or damaged byte shows up in a
// comparison.
Bytes SomeBlock(std::uint32_t address) {
  Bytes data(128);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  return BlockFrame(address, data.data(), data.size());
}

// One row of the table below: with the fault set, the radio is brought to the stage, gets the
// frame and must answer with the given reply. The last field tells whether a sound tool may carry
// on after that answer.
struct FaultCase {
  const char* name;
  Fault fault;
  Stage stage;
  Bytes frame;
  // The number of bytes to ask for, which may be more than the row compares: the two read length
  // rows ask for 134 and check six.
  std::size_t replyLength;
  Bytes reply;  // the whole reply, or its start for a read
  bool toolGoesOn;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of its raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

// TEST_P needs both a fixture derived from Test, which comes through InProcessRadio, and the
// interface that supplies GetParam.
class InjectedFault : public InProcessRadio, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(InjectedFault, ReplacesTheReply) {
  const FaultCase& k = GetParam();
  RadioOptions options;
  // The fault is set before the walk to the stage, so a row must pick a reply that the walk does
  // not use up. WrongEcho picks occurrence 1, which is the answer to 0x3C, the second byte of its
  // own frame.
  options.faults = {k.fault};
  Open(options);
  Reach(k.stage);
  const Bytes reply = client_->Exchange(k.frame, k.replyLength);
  // Guards the next line, which copies that many bytes from the reply and would run past the end
  // of a shorter one.
  ASSERT_GE(reply.size(), k.reply.size());
  EXPECT_EQ(Bytes(reply.data(), reply.data() + k.reply.size()), k.reply);
  EXPECT_TRUE(driver_->Radio().FaultFired());
  // The frame itself was in order, so a failed stage below comes from the injected answer and not
  // from a mistake by the client.
  EXPECT_EQ(ViolationTexts(), "");
  // Compares two truths: the radio must be in kFailed exactly when the tool has to give up.
  // RateRefused is the one row that goes on; the same frame answered with 0x25 instead of 0x24
  // ends the session.
  EXPECT_EQ(StageNow() == Stage::kFailed, !k.toolGoesOn);
}

const Bytes kUnitReply128 = {0x37, 0x02, 0x00, 0x80, 0x47};

// An error answer is the command with its top bit set, then the code: 0x27 gives 0xA7. An upload
// is refused under the command that opened it, so the frame after 0x43 gets 0xC3. A checksum
// brings the sum of the bytes to a multiple of 256: 0x37 + 0x02 + 0x00 + 0x80 is 0xB9, which needs
// 0x47, so 0x48 is wrong. WrongTransitionStatus has a valid sum and differs only in its status, 4
// where the healthy walk gets 3. Read replies carry a four-byte length, high byte first, then the
// data, here blank 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Radio, InjectedFault,
    ::testing::Values(FaultCase{"WrongSyncAnswer",
                                Fault::Replace(ReplyPoint::kSync, {0xAB}),
                                Stage::kSync,
                                {0x55},
                                1,
                                {0xAB},
                                false},
                      FaultCase{"WrongEcho",
                                Fault::Replace(ReplyPoint::kEcho, {0x3D}, 1),
                                Stage::kBootSize,
                                {0x07, 0x3C},
                                2,
                                {0x07, 0x3D},
                                false},
                      FaultCase{"UnitInquiryError",
                                Fault::Error(ReplyPoint::kUnit, 0x11),
                                Stage::kUnitInquiry,
                                {0x27},
                                2,
                                {0xA7, 0x11},
                                false},
                      FaultCase{"UnitReplyTruncated",
                                Fault::Truncate(ReplyPoint::kUnit),
                                Stage::kUnitInquiry,
                                {0x27},
                                4,
                                {0x37, 0x02, 0x00, 0x80},
                                false},
                      FaultCase{"UnitReplyChecksum",
                                Fault::BadChecksum(ReplyPoint::kUnit),
                                Stage::kUnitInquiry,
                                {0x27},
                                5,
                                {0x37, 0x02, 0x00, 0x80, 0x48},
                                false},
                      FaultCase{"DeviceSelectError",
                                Fault::Error(ReplyPoint::kDeviceSelect, 0x11),
                                Stage::kDeviceSelect,
                                DeviceSelectFrame(),
                                2,
                                {0x90, 0x11},
                                false},
                      FaultCase{"RateRefused",
                                Fault::Error(ReplyPoint::kNewRate, 0x24),
                                Stage::kNewRate,
                                NewRateFrame(115200),
                                2,
                                {0xBF, 0x24},
                                true},
                      FaultCase{"RateError",
                                Fault::Error(ReplyPoint::kNewRate, 0x25),
                                Stage::kNewRate,
                                NewRateFrame(115200),
                                2,
                                {0xBF, 0x25},
                                false},
                      FaultCase{"EnterProgrammingError",
                                Fault::Error(ReplyPoint::kEnterProgramming, 0x51),
                                Stage::kEnterProgramming,
                                {0x40},
                                2,
                                {0xC0, 0x51},
                                false},
                      FaultCase{"TransitionUploadError",
                                Fault::Error(ReplyPoint::kTransitionUpload, 0x51),
                                Stage::kTransitionUpload,
                                UploadFrame(905),
                                2,
                                {0xC0, 0x51},
                                false},
                      FaultCase{"WrongTransitionStatus",
                                Fault::Replace(ReplyPoint::kTransitionStatus,
                                               {0x5F, 0x02, 0x04, 0x00, 0x9B}),
                                Stage::kTransition,
                                {0x4F},
                                5,
                                {0x5F, 0x02, 0x04, 0x00, 0x9B},
                                false},
                      FaultCase{"SelectionUploadError",
                                Fault::Error(ReplyPoint::kSelectionUpload, 0x52),
                                Stage::kSelectionUpload,
                                UploadFrame(1367),
                                2,
                                {0xC3, 0x52},
                                false},
                      FaultCase{"BlockError",
                                Fault::Error(ReplyPoint::kBlock, 0x51),
                                Stage::kProgramming,
                                SomeBlock(0),
                                2,
                                {0xD0, 0x51},
                                false},
                      FaultCase{"ReadError",
                                Fault::Error(ReplyPoint::kRead, 0x11),
                                Stage::kVerify,
                                ReadFrame(0, 128),
                                2,
                                {0xD2, 0x11},
                                false},
                      FaultCase{"ReadLengthHuge",
                                Fault::ReadLength(0, 0xFFFFFFFF),
                                Stage::kVerify,
                                ReadFrame(0, 128),
                                134,
                                {0x52, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                false},
                      FaultCase{"ReadLengthShort",
                                Fault::ReadLength(0, 127),
                                Stage::kVerify,
                                ReadFrame(0, 128),
                                134,
                                {0x52, 0x00, 0x00, 0x00, 0x7F, 0xFF},
                                false}),
    [](const ::testing::TestParamInfo<FaultCase>& tested) {
      // The name becomes part of the test's name, so names in the table must be unique and made of
      // letters and digits.
      return std::string(tested.param.name);
    });

TEST_F(InProcessRadio, FaultHitsOnlyTheChosenOccurrence) {
  RadioOptions options;
  // Occurrences count from zero, so 2 means the third block, the one at address 256.
  options.faults = {Fault::Error(ReplyPoint::kBlock, 0x51, 2)};
  Open(options);
  Reach(Stage::kProgramming);
  ASSERT_TRUE(client_->Expect(SomeBlock(0), {0x06})) << client_->Error();
  ASSERT_TRUE(client_->Expect(SomeBlock(128), {0x06})) << client_->Error();
  ASSERT_TRUE(client_->Expect(SomeBlock(256), {0xD0, 0x51})) << client_->Error();
  // The refused block starts with 0x00, so 0xFF here can only be the blank state.
  EXPECT_EQ(driver_->Radio().Flash()[256], 0xFF);  // refused blocks are not written
  EXPECT_EQ(driver_->Radio().BlocksWritten(), 2u);
}

TEST_F(InProcessRadio, BlockWithASpoiltAcknowledgeIsStillWritten) {
  // The radio programs the block; only its answer is lost or damaged on the way.
  const std::vector<Fault> spoilers = {Fault::Replace(ReplyPoint::kBlock, {}),
                                       Fault::BadChecksum(ReplyPoint::kBlock),
                                       Fault::Truncate(ReplyPoint::kBlock)};
  // Each fault gets a fresh driver and radio, so the flash is blank again and an earlier round
  // cannot make this one pass.
  for (const Fault& fault : spoilers) {
    RadioOptions options;
    options.faults = {fault};
    Open(options);
    Reach(Stage::kProgramming);
    const Bytes block = SomeBlock(0);
    // Sent straight through the driver, because the test is about the stored block and waits for
    // no acknowledgement.
    for (std::uint8_t b : block) ASSERT_TRUE(driver_->WriteByte(port_, b));
    // Leaves out the five header bytes and the closing checksum, so the 128 data bytes are
    // compared with the flash from address 0.
    EXPECT_TRUE(std::equal(block.begin() + 5, block.end() - 1, driver_->Radio().Flash().begin()));
    // The tool cannot know that the block was stored, so it is expected to stop although the flash
    // is right.
    EXPECT_EQ(StageNow(), Stage::kFailed);
    // Open replaces the driver in the next round, so the port is closed on the old one first. The
    // reset after it keeps TearDown from closing it twice.
    driver_->ClosePort(port_);
    port_ = INVALID_HANDLE_VALUE;
  }
}

TEST_F(InProcessRadio, SilentRadioNeverAnswers) {
  RadioOptions options;
  options.silent = true;
  Open(options);
  for (std::uint32_t rate : {9600u, 4800u, 2400u}) {
    ASSERT_TRUE(line_->SetRate(rate));
    for (int burst = 0; burst < 10; ++burst) ASSERT_TRUE(line_->Write(Bytes(10, 0x00)));
  }
  EXPECT_TRUE(Arrived().empty());
  // Three rates with ten bursts of ten zeros make 300. The radio counts what it hears even when it
  // stays silent, which shows that the bytes did arrive.
  EXPECT_EQ(driver_->Radio().BytesReceived(), 300u);
  EXPECT_EQ(StageNow(), Stage::kMatching);
}

TEST_F(InProcessRadio, SpoiltMatchAnswerLeavesTheRadioMatching) {
  RadioOptions options;
  // With no occurrence given, the fault hits the first answer. The second zero then gets the
  // normal 0x00, and that sound answer moves the radio on to kSync.
  options.faults = {Fault::Replace(ReplyPoint::kMatch, {0xFF})};
  Open(options);
  ASSERT_TRUE(line_->SetRate(9600));
  ASSERT_TRUE(line_->Write({0x00}));
  EXPECT_EQ(Arrived(), Bytes{0xFF});
  EXPECT_EQ(StageNow(), Stage::kMatching);
  ASSERT_TRUE(line_->Write({0x00}));
  EXPECT_EQ(Arrived(), Bytes{0x00});
  EXPECT_EQ(StageNow(), Stage::kSync);
}

TEST_F(InProcessRadio, UnitIsReportedAsConfiguredWhateverItIs) {
  // Both ends of the 16-bit range and a value between them. The unit goes out high byte first: 100
  // is sent as 0x00 0x64 and 65535 as 0xFF 0xFF.
  for (std::uint16_t unit : {std::uint16_t{0}, std::uint16_t{100}, std::uint16_t{65535}}) {
    RadioOptions options;
    options.unit = unit;
    Open(options);
    Reach(Stage::kUnitInquiry);
    EXPECT_EQ(client_->Exchange({0x27}, 5),
              WithChecksum({0x37, 0x02, static_cast<std::uint8_t>(unit >> 8),
                            static_cast<std::uint8_t>(unit)}));
    driver_->ClosePort(port_);
  }
  // Every round has closed its own port, so TearDown must find none.
  port_ = INVALID_HANDLE_VALUE;
}

TEST_F(InProcessRadio, FlippedFlashByteReadsBackFlipped) {
  RadioOptions options;
  // The byte at address 0x10 has the bits of mask 0x80 inverted: the block holds 0x10 there, so it
  // reads back as 0x90.
  options.flashFlip = FlashFlip{0x10, 0x80};
  Open(options);
  Reach(Stage::kProgramming);
  const Bytes block = SomeBlock(0);
  ASSERT_TRUE(client_->Expect(block, {0x06})) << client_->Error();
  // The status request and the end record finish programming after a single block and bring the
  // radio to the stage where it accepts reads.
  ASSERT_TRUE(client_->Expect({0x4F}, StatusReply(4))) << client_->Error();
  ASSERT_TRUE(client_->Expect(EndRecord(), {0x06})) << client_->Error();
  const Bytes reply = client_->Exchange(ReadFrame(0, 128), 134);
  ASSERT_EQ(reply.size(), 134u);
  // The same index fits both sides, since the block frame and the read reply each have five bytes
  // before the data. The next byte is checked too, to show that the flip stays within one address.
  EXPECT_EQ(reply[5 + 0x10], block[5 + 0x10] ^ 0x80);
  EXPECT_EQ(reply[5 + 0x11], block[5 + 0x11]);
  // Adding the checksum anew gives the same reply, so it was computed over the flipped byte. The
  // tool can find this fault by comparing data, not by the checksum.
  EXPECT_EQ(WithChecksum({reply.begin(), reply.end() - 1}), reply);
  EXPECT_EQ(StageNow(), Stage::kFailed);  // the tool must stop at the difference
}

TEST_F(InProcessRadio, PulledCableFailsEveryOperation) {
  RadioOptions options;
  // The pull is tied to the programming stage with a count of 0, so the walk there still works and
  // the first block already fails.
  options.cablePull = CablePull{Stage::kProgramming, 0};
  Open(options);
  Reach(Stage::kProgramming);
  EXPECT_FALSE(line_->Write(SomeBlock(0)));
  std::uint32_t waiting = 0;
  std::uint8_t byte = 0;
  CommTimeouts saved;
  bool savedOk = true;
  EXPECT_FALSE(driver_->WriteByte(port_, 0x4F));
  EXPECT_FALSE(driver_->BytesWaiting(port_, waiting));
  EXPECT_FALSE(driver_->ReadByte(port_, byte));
  // This call reports failure as 0, where its neighbours return false.
  EXPECT_EQ(driver_->SetLineRate(port_, 9600), 0);
  EXPECT_FALSE(driver_->SaveAndClearTimeouts(port_, saved, savedOk));
  EXPECT_TRUE(driver_->Radio().CablePulled());
  // The failed write must not have left a block in the flash.
  EXPECT_EQ(driver_->Radio().BlocksWritten(), 0u);
}

TEST_F(InProcessRadio, DelayedReplyIsNotThereAtOnce) {
  RadioOptions options;
  // A minute is far longer than the test runs, so the look that follows, which does not wait,
  // cannot catch the answer by chance.
  options.faults = {Fault::Delay(ReplyPoint::kUnit, std::chrono::minutes(1))};
  Open(options);
  Reach(Stage::kUnitInquiry);
  ASSERT_TRUE(line_->Write({0x27}));
  EXPECT_TRUE(Arrived().empty());
  // The stage moves on when the radio handles the command, not when the answer is delivered.
  EXPECT_EQ(StageNow(), Stage::kDeviceSelect);  // a delay alone is no failure
}

}  // namespace
}  // namespace selkin::sim::test
