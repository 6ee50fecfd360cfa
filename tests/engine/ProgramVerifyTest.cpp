// The programming pass and the verify pass.

#include <gmock/gmock.h>

#include "support/EngineFixture.h"

namespace selkin::test {
namespace {

using ::testing::ElementsAre;

// A program frame with address 0xFFFFFFFF and no data, so its checksum covers the five header
// bytes alone.
const Bytes kEndRecord{0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4};

class PassTest : public EngineFixture {
 protected:
  void SetUp() override { AttachForSteps(); }
  // A view into images.firmware, not a copy: the image must be in its final state before a frame
  // is built from it.
  std::span<const std::uint8_t> Block(std::uint32_t offset, std::uint32_t unit) const {
    return std::span(images.firmware).subspan(offset, unit);
  }
};

TEST_F(PassTest, BlankImageSendsOnlyTheStatusInquiryAndTheEndRecord) {
  driver.Script({{{0x4F}, StatusReply(4)}, {kEndRecord, {0x06}}});
  engine->SetUnit(128);
  EXPECT_EQ(engine->ProgramImage(), 0);
  ExpectNoDeviations();
  EXPECT_TRUE(driver.ScriptDone());
  // Skipped blocks still count towards progress: 262144 image bytes, 1 for the inquiry and 6 for
  // the end record.
  EXPECT_EQ(engine->Position(), 262151u);
}

struct Layout {
  const char* name;
  std::uint32_t unit;
  // The test sets these to 0x00; the rest of the image stays erased, which decides the blocks to
  // be sent.
  std::vector<std::uint32_t> written;  // offsets of bytes other than 0xFF
};
void PrintTo(const Layout& l, std::ostream* os) {
  *os << l.name;
}

class ProgramLayoutTest : public PassTest, public ::testing::WithParamInterface<Layout> {};

// The scripted radio expects the blocks in rising order, blank ones left out, the
// status inquiry right after the fifth block position and the end record last.
TEST_P(ProgramLayoutTest, SendsEveryBlockThatIsNotBlankWholeAndInOrder) {
  const Layout& l = GetParam();
  for (std::uint32_t offset : l.written) images.Set(offset, 0x00);
  // The script is derived from the image, so the bytes above must be set first.
  const Turns turns = ProgramTurns(images.firmware, l.unit);
  driver.Script(turns);
  engine->SetUnit(l.unit);
  EXPECT_EQ(engine->ProgramImage(), 0);
  ExpectNoDeviations();
  EXPECT_TRUE(driver.ScriptDone());
  std::size_t sent = 0;
  // A block frame is a 5-byte header, the data and a checksum, hence unit + 6. Even at unit 1 that
  // is 7 bytes, so neither the 6-byte end record nor the 1-byte inquiry is counted.
  for (const Exchange& e : turns) sent += e.expect.size() == l.unit + 6 ? 1u : 0u;
  // Blank and sent blocks alike count their data; a sent one adds 6 framing bytes. The last 7 are
  // the inquiry and the end record. Four blocks sent at unit 128 give 262144 + 24 + 7 = 262175.
  EXPECT_EQ(engine->Position(), 262144u + 6 * sent + 7);
}

// The fifth block position starts at 4 * unit: 0x200, 0x400, 0x4 and 0x20000 for units 128, 256, 1
// and 32768. The layouts put data there or leave it blank to show that the inquiry depends on the
// position, not on a block having been sent.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ProgramLayoutTest,
    ::testing::Values(
        Layout{"unit 128, fourth block blank, fifth sent", 128, {0x000, 0x080, 0x100, 0x200}},
        Layout{"unit 128, fifth block blank", 128, {0x000, 0x280}},
        Layout{"unit 128, only the last byte of a block written", 128, {0x37F}},
        Layout{"unit 128, last block of the image", 128, {0x3FFFF}},
        Layout{"unit 256, status after the block at 0x400", 256, {0x400, 0x500}},
        Layout{"unit 1, the smallest", 1, {0x2, 0x4, 0x5}},
        Layout{"unit 32768, the largest", 32768, {0x0, 0x20000}}));

TEST_F(PassTest, BlockFramesAndTheEndRecordAreExact) {
  images.Set(0x7F, 0x00);  // only the last byte of the first block is written
  driver.Script({{ProgramFrame(0, Block(0, 128)), {0x06}}});
  engine->SetUnit(128);
  EXPECT_EQ(engine->ProgramBlock(images.firmware.data(), 0, 128), 0);
  EXPECT_EQ(driver.written.size(), 134u);
  // Drops the 5 header bytes and the checksum, leaving the data, which must include the 127 erased
  // bytes before the written one.
  EXPECT_EQ(Bytes(driver.written.begin() + 5, driver.written.end() - 1),
            Bytes(images.firmware.begin(), images.firmware.begin() + 128));

  // The bytes written so far must be dropped with the old script, as the check below compares the
  // whole of driver.written.
  driver.Restart({{kEndRecord, {0x06}}});
  EXPECT_EQ(engine->ProgramBlock(images.firmware.data(), 0xFFFFFFFF, 0), 0);
  EXPECT_EQ(driver.written, kEndRecord);
  ExpectNoDeviations();
}

struct BlockFault {
  const char* name;
  Bytes reply;
  // How long the radio waits before this reply; past the read's deadline it counts as silence.
  std::uint64_t delayMs;
  int result;
};
void PrintTo(const BlockFault& f, std::ostream* os) {
  *os << f.name;
}

class ProgramFaultTest : public PassTest, public ::testing::WithParamInterface<BlockFault> {};

// The first block (written) fails: nothing else is sent, not even the status
// inquiry or the end record.
TEST_P(ProgramFaultTest, FailedBlockEndsThePassAtOnce) {
  const BlockFault& f = GetParam();
  // The block at 0x100 gives the pass something more to send, so carrying on after the failure
  // would show up as extra bytes.
  images.Set(0x000, 0x01).Set(0x100, 0x02);
  driver.Script({{ProgramFrame(0, Block(0, 128)), f.reply, f.delayMs}});
  engine->SetUnit(128);
  EXPECT_EQ(engine->ProgramImage(), f.result);
  ExpectNoDeviations();
  EXPECT_EQ(driver.written.size(), 134u);
}

// Code 0x51 comes back as the result, but code 0 must not, since 0 means success. The data reply
// has a correct checksum (0x5F + 0x00 + 0xA1 is 0x100), so it is refused for its kind alone.
INSTANTIATE_TEST_SUITE_P(
    Faults, ProgramFaultTest,
    ::testing::Values(BlockFault{"error 51", {0xD0, 0x51}, 0, 0x51},
                      BlockFault{"error code 0", {0xD0, 0x00}, 0, ERR_COMM},
                      BlockFault{"acknowledge after 1.5 s", {0x06}, 1500, ERR_TIMEOUT},
                      BlockFault{"another command's error", {0xD2, 0x51}, 0, ERR_COMM},
                      BlockFault{"a data reply", {0x5F, 0x00, 0xA1}, 0, ERR_COMM},
                      BlockFault{"silence", {}, 0, ERR_TIMEOUT}));

TEST_F(PassTest, UnitThatDoesNotTileTheImageIsRefusedBeforeAnyBlock) {
  images.Set(0x000, 0x01);
  // 262144 is not a multiple of 3, 100 or 65535, and a unit of 0 would never move through the
  // image.
  for (std::uint32_t unit : {0u, 3u, 100u, 65535u}) {
    engine->SetUnit(unit);
    EXPECT_EQ(engine->ProgramImage(), ERR_COMM) << unit;
    EXPECT_EQ(engine->VerifyImage(), ERR_COMM) << unit;
  }
  EXPECT_TRUE(driver.written.empty());
}

TEST_F(PassTest, ReadFramesAndAnErasedReplyAreExact) {
  EXPECT_EQ(ReadFrame(0, 128), (Bytes{0x52, 0x09, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x24}));
  EXPECT_EQ(ReadFrame(0x200, 128), (Bytes{0x52, 0x09, 0x01, 0, 0, 0x02, 0, 0, 0, 0, 0x80, 0x22}));
  // The checksum 0xAE: 0x52 + 0x80 is 0xD2, 128 bytes of 0xFF add 0x80 modulo 256, and the total
  // 0x52 negates to 0xAE.
  Bytes erased{0x52, 0x00, 0x00, 0x00, 0x80};
  erased.insert(erased.end(), 128, 0xFF);
  erased.push_back(0xAE);
  EXPECT_EQ(ReadReplyFrame(Bytes(128, 0xFF)), erased);

  driver.Script({{ReadFrame(0x200, 128), erased}});
  // Room for the whole reply, 5 + 128 + 1 bytes; ReadBlock leaves the header and checksum in the
  // buffer around the data.
  Bytes buffer(134);
  EXPECT_EQ(engine->ReadBlock(buffer.data(), 0x200, 128), 0);
  EXPECT_EQ(buffer, erased);
  EXPECT_EQ(engine->ReadBlock(buffer.data(), 0x200, 0), ERR_COMM);
  EXPECT_EQ(engine->ReadBlock(nullptr, 0x200, 128), ERR_COMM);
  ExpectNoDeviations();
  // One read frame's worth: the calls with length 0 and with a null buffer were refused before
  // writing.
  EXPECT_EQ(driver.written.size(), 12u);
}

TEST_F(PassTest, CompleteVerifyReadsEveryBlockOnceAndEndsOnItsMaximum) {
  images.Set(0x000, 0x00).Set(0x1234, 0x77).Set(0x3FFFF, 0x00);
  driver.Script(VerifyTurns(images.firmware, 128));
  engine->SetUnit(128);
  EXPECT_EQ(engine->VerifyImage(), 0);
  ExpectNoDeviations();
  EXPECT_TRUE(driver.ScriptDone());
  // Verify progress counts bytes sent, not data read back: 2048 read frames of 12 bytes and the
  // one-byte inquiry.
  EXPECT_EQ(engine->Position(), 24577u);
  EXPECT_EQ(driver.written.size(), 2048u * 12 + 1);
}

struct ReadFault {
  const char* name;
  std::uint32_t atBlock;  // index of the block whose reply is replaced
  // Builds the faulty reply from the correct one, so a case changes just the part it is about.
  Bytes (*reply)(const Bytes& good);
  int result;
  // Includes the faulty turn itself. Block 7 is turn 8 because of the inquiry, so its case takes
  // 9.
  std::size_t turnsTaken;  // turns of the script that were reached
};
void PrintTo(const ReadFault& f, std::ostream* os) {
  *os << f.name;
}

class VerifyFaultTest : public PassTest, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(VerifyFaultTest, FirstBadReadEndsThePass) {
  const ReadFault& f = GetParam();
  Turns turns = VerifyTurns(images.firmware, 128);
  // Turn i is block i's read up to block 4; turn 5 is the status inquiry.
  const std::size_t turn = f.atBlock <= 4 ? f.atBlock : f.atBlock + 1;
  turns[turn].reply = f.reply(turns[turn].reply);
  // Cut after the fault is put in; a write past this point then has no turn to match and is a
  // deviation.
  turns.resize(f.turnsTaken);
  driver.Script(turns);
  engine->SetUnit(128);
  EXPECT_EQ(engine->VerifyImage(), f.result);
  ExpectNoDeviations();  // nothing written beyond the turns taken
  EXPECT_TRUE(driver.ScriptDone());
}

// With the checksum refitted the frame is well formed, so only the comparison with the image can
// fail, giving ERR_VERIFY and not ERR_COMM.
Bytes FlipDataByte(const Bytes& good) {
  Bytes bad = good;
  bad[5 + 17] = 0xFE;  // read back as 0xFE instead of 0xFF, checksum made to fit
  bad.back() = Checksum(Bytes(bad.begin(), bad.end() - 1));
  return bad;
}
Bytes ShortLength(const Bytes& good) {  // announces 127, sends 128 more bytes
  Bytes bad = good;
  bad[4] = 0x7F;
  return bad;
}
// Announces 129 bytes, which would need 135 with framing against the 134 that a 128-byte block
// takes.
Bytes LongLength(const Bytes& good) {
  Bytes bad = good;
  bad[4] = 0x81;
  return bad;
}
// The cast wraps 0xFF to 0x00, so the checksum is wrong whatever the good one was.
Bytes ChecksumOneHigh(const Bytes& good) {
  Bytes bad = good;
  bad.back() = static_cast<std::uint8_t>(bad.back() + 1);
  return bad;
}
Bytes Error11(const Bytes&) {
  return {0xD2, 0x11};
}
Bytes Error0(const Bytes&) {
  return {0xD2, 0x00};
}
// The checksum is refitted to the new first byte, leaving the code as the sole fault.
Bytes AnotherCode(const Bytes& good) {
  Bytes bad = good;
  bad[0] = 0x53;
  bad.back() = Checksum(Bytes(bad.begin(), bad.end() - 1));
  return bad;
}
// The header and 65 data bytes arrive, then nothing, so the read ends by its deadline.
Bytes CablePulledMidBlock(const Bytes& good) {
  return Bytes(good.begin(), good.begin() + 70);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, VerifyFaultTest,
    ::testing::Values(
        ReadFault{"blank block reads back 0xFE", 2, FlipDataByte, ERR_VERIFY, 3},
        ReadFault{"fifth block differs: no status inquiry", 4, FlipDataByte, ERR_VERIFY, 5},
        ReadFault{"read answered D2 11", 7, Error11, 0x11, 9},
        ReadFault{"read answered D2 00", 0, Error0, ERR_COMM, 1},
        ReadFault{"length 127", 0, ShortLength, ERR_COMM, 1},
        ReadFault{"length 129", 0, LongLength, ERR_COMM, 1},
        ReadFault{"checksum one too high", 3, ChecksumOneHigh, ERR_COMM, 4},
        ReadFault{"reply with another code", 0, AnotherCode, ERR_COMM, 1},
        ReadFault{"reply cut off mid-block", 1, CablePulledMidBlock, ERR_TIMEOUT, 2}));

TEST_F(PassTest, VerifyStatusMustBeThree) {
  Turns turns = VerifyTurns(images.firmware, 128);
  // Turn 5 is the inquiry after five block reads. Status 4 is the answer the programming pass
  // accepts, so the two passes must not share one expected value.
  turns[5].reply = StatusReply(4);
  turns.resize(6);
  driver.Script(turns);
  engine->SetUnit(128);
  EXPECT_EQ(engine->VerifyImage(), ERR_COMM);
  ExpectNoDeviations();
  EXPECT_TRUE(driver.ScriptDone());
}

TEST_F(PassTest, LongLengthIsRefusedAfterFiveBytes) {
  Turns turns = VerifyTurns(images.firmware, 128);
  turns[0].reply = LongLength(turns[0].reply);
  const std::size_t replySize = turns[0].reply.size();
  turns.resize(1);
  driver.Script(turns);
  engine->SetUnit(128);
  EXPECT_EQ(engine->VerifyImage(), ERR_COMM);
  // The code and the four length bytes are enough to refuse the reply; the other 129 of its 134
  // bytes stay in the port.
  EXPECT_EQ(driver.Unread(), replySize - 5);
}

}  // namespace
}  // namespace selkin::test
