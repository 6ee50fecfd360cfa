// The boot link's byte layouts on their own: no driver, no engine.

#include "engine/BootFraming.h"

#include <gmock/gmock.h>

#include <vector>

namespace selkin {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The frames are pure, so a wrong layout fails the build as well as the test.
static_assert(FrameChecksum(ProgramBlockHeader(0xFFFFFFFF)) == 0xB4);
// 0x5F + 0x02 + 0x03 + 0x00 + 0x9C is 0x100, which is 0 in a byte.
static_assert(ByteSum(StatusReply(3)) == 0);

TEST(BootFramingTest, BigEndianNumbersPutAndGetMostSignificantByteFirst) {
  std::uint8_t bytes[4] = {};
  PutBe32(bytes, 0x0003FF80);
  EXPECT_THAT(bytes, ElementsAre(0x00, 0x03, 0xFF, 0x80));
  EXPECT_EQ(GetBe32(bytes), 0x0003FF80u);
  PutBe32(bytes, 0xFFFFFFFF);
  EXPECT_EQ(GetBe32(bytes), 0xFFFFFFFFu);

  // Only the first two bytes are rewritten; the other two still hold 0xFF from the 32-bit case, so
  // the check below copies out just the pair.
  PutBe16(bytes, 0x0480);
  EXPECT_THAT(std::vector<std::uint8_t>(bytes, bytes + 2), ElementsAre(0x04, 0x80));
  EXPECT_EQ(GetBe16(bytes), 0x0480);
  const std::uint8_t unit[2] = {0x80, 0x00};
  EXPECT_EQ(GetBe16(unit), 0x8000) << "the high byte must not be taken as a sign";
}

TEST(BootFramingTest, ChecksumMakesTheWholeFrameSumToZero) {
  struct Row {
    std::vector<std::uint8_t> bytes;
    // Sum of frame bytes that are not in this row's bytes, as when a header is sent ahead of its
    // data.
    std::uint8_t sumBefore;
    std::uint8_t checksum;
  };
  // Example: 0x37 + 0x02 + 0x00 + 0x80 is 0xB9, and 0x100 - 0xB9 gives 0x47. With no bytes and a
  // carried sum of 0 the result stays 0x00, not 0x100.
  for (const Row& row : {Row{{0x50, 0xFF, 0xFF, 0xFF, 0xFF}, 0x00, 0xB4}, Row{{}, 0x00, 0x00},
                         Row{{}, 0x01, 0xFF}, Row{{0x37, 0x02, 0x00, 0x80}, 0x00, 0x47},
                         // a header that went out on its own: only its sum is carried over
                         Row{{0xFF, 0xFF, 0xFF, 0xFF}, 0x50, 0xB4}}) {
    EXPECT_EQ(FrameChecksum(row.bytes, row.sumBefore), row.checksum)
        << ::testing::PrintToString(row.bytes);
  }
}

TEST(BootFramingTest, CommandFramesMatchTheLinesOnTheWire) {
  // The second byte counts the data bytes between itself and the checksum: 4 here, 6 in the rate
  // frames, 9 in the read frames.
  EXPECT_THAT(DeviceSelectFrame(), ElementsAre(0x10, 0x04, 0x30, 0x31, 0x31, 0x34, 0x26));
  // The rate travels in hundreds, high byte first: 115200 / 100 is 1152, or 0x0480, and 9600 gives
  // 0x0060.
  EXPECT_THAT(NewRateFrame(115200),
              ElementsAre(0x3F, 0x06, 0x04, 0x80, 0x08, 0x98, 0x01, 0x01, 0x95));
  EXPECT_THAT(NewRateFrame(9600),
              ElementsAre(0x3F, 0x06, 0x00, 0x60, 0x08, 0x98, 0x01, 0x01, 0xB9));
  EXPECT_THAT(NewRateFrame(2400),
              ElementsAre(0x3F, 0x06, 0x00, 0x18, 0x08, 0x98, 0x01, 0x01, 0x01));
  // The 9 counted bytes are 0x01, a four-byte address and a four-byte length.
  EXPECT_THAT(ReadMemoryFrame(0, 128),
              ElementsAre(0x52, 0x09, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x24));
  EXPECT_THAT(ReadMemoryFrame(0x200, 128),
              ElementsAre(0x52, 0x09, 0x01, 0, 0, 0x02, 0, 0, 0, 0, 0x80, 0x22));
  // No checksum here: it can be worked out only once the block's data is known, so it follows the
  // data.
  EXPECT_THAT(ProgramBlockHeader(0x0003FF80), ElementsAre(0x50, 0x00, 0x03, 0xFF, 0x80));
  EXPECT_THAT(UploadLengthField(905), ElementsAre(0x00, 0x00, 0x03, 0x89));
  EXPECT_THAT(UploadLengthField(1367), ElementsAre(0x00, 0x00, 0x05, 0x57));
  EXPECT_THAT(StatusReply(3), ElementsAre(0x5F, 0x02, 0x03, 0x00, 0x9C));
  EXPECT_THAT(StatusReply(4), ElementsAre(0x5F, 0x02, 0x04, 0x00, 0x9B));
}

TEST(BootFramingTest, AReplyIsTheAcknowledgeOrTheCommandsOwnErrorReply) {
  struct Row {
    std::uint8_t command;
    std::uint8_t reply[2];
    int result;
  };
  // An error reply is the command byte with its top bit set, then the code: 0x50 is refused with
  // 0xD0. A code that belongs to the command becomes the result unchanged.
  const Row rows[] = {
      {CMD_DEVICE_SELECT, {0x06, 0xEE}, 0},  // the second byte is not looked at
      {CMD_DEVICE_SELECT, {0x90, 0x11}, 0x11},
      {CMD_NEW_RATE, {0xBF, 0x24}, 0x24},
      {CMD_PROGRAM_BLOCK, {0xD0, 0x51}, 0x51},
      {CMD_ENTER_PROGRAMMING, {0xC0, 0x51}, 0x51},     // the transition upload's error reply
      {CMD_SELECT_USER_AREA, {0xC0, 0x51}, ERR_COMM},  // another command's error reply
      {CMD_PROGRAM_BLOCK, {0xD0, 0x00}, ERR_COMM},     // code 0 would pass for success
      {CMD_PROGRAM_BLOCK, {0x15, 0x00}, ERR_COMM},
      {CMD_PROGRAM_BLOCK, {0x50, 0x06}, ERR_COMM},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AckOrErrorResult(row.command, row.reply), row.result)
        << std::hex << int{row.command} << ": " << int{row.reply[0]} << ' ' << int{row.reply[1]};
  }
  // 0xD2 is 0x52 with the top bit set, so it answers a memory read and not a program block, whose
  // error byte is 0xD0.
  const std::uint8_t readError[2] = {0xD2, 0x11};
  EXPECT_TRUE(IsErrorReplyTo(CMD_READ_MEMORY, readError));
  EXPECT_FALSE(IsErrorReplyTo(CMD_PROGRAM_BLOCK, readError));
}

}  // namespace
}  // namespace selkin
