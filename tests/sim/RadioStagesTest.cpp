// Each stage of a session with the in-process radio, and one whole session,
// spoken byte by byte by the scripted client.
#include <gtest/gtest.h>

#include <algorithm>

#include "InProcessRadioFixture.h"

namespace selkin::sim::test {
namespace {

TEST_F(InProcessRadio, MatchAnswersOneZeroOnlyAtAMatchRate) {
  RadioOptions options;
  options.matchRates = {2400};
  Open(options);
  for (std::uint32_t rate : {9600u, 4800u}) {
    ASSERT_TRUE(line_->SetRate(rate));
    ASSERT_TRUE(line_->Write(Bytes(10, 0x00)));
    EXPECT_TRUE(Arrived().empty()) << rate;
  }
  ASSERT_TRUE(line_->SetRate(2400));
  ASSERT_TRUE(line_->Write(Bytes(10, 0x00)));
  EXPECT_EQ(Arrived(2), Bytes{0x00});  // one answer, whatever else of the burst follows
  EXPECT_EQ(StageNow(), Stage::kSync);
  EXPECT_EQ(driver_->Radio().ListenRate(), 2400u);
  EXPECT_EQ(ViolationTexts(), "");
}

TEST_F(InProcessRadio, MatchWaitsForTheConfiguredRunOfZeros) {
  RadioOptions options;
  options.zerosToMatch = 15;
  Open(options);
  ASSERT_TRUE(line_->SetRate(9600));
  // Ten zeros are below the fifteen asked for and the second burst makes twenty, so the count has
  // to carry over from one burst to the next.
  ASSERT_TRUE(line_->Write(Bytes(10, 0x00)));
  EXPECT_TRUE(Arrived().empty());
  ASSERT_TRUE(line_->Write(Bytes(10, 0x00)));
  EXPECT_EQ(Arrived(2), Bytes{0x00});
}

TEST_F(InProcessRadio, LinkUpEchoesEveryBootByteAndEndsWithAA) {
  Open();
  ASSERT_TRUE(client_->LinkUp()) << client_->Error();
  EXPECT_EQ(StageNow(), Stage::kUnitInquiry);
  // 00, AA, two size echoes, 1852 program echoes, AA.
  EXPECT_EQ(driver_->Radio().BytesSent(), 1u + 1 + 2 + 1852 + 1);
  EXPECT_EQ(ViolationTexts(), "");
}

TEST_F(InProcessRadio, SetUpCommandsAnswerAsOnTheLine) {
  Open();
  Reach(Stage::kUnitInquiry);
  ScriptedClient& c = *client_;
  // The unit 0x0080 is 128 bytes. The last byte makes the sum zero modulo 256: 37+02+00+80 = B9,
  // and B9+47 = 100.
  ASSERT_TRUE(c.Expect({0x27}, {0x37, 0x02, 0x00, 0x80, 0x47})) << c.Error();
  ASSERT_TRUE(c.Expect({0x10, 0x04, 0x30, 0x31, 0x31, 0x34, 0x26}, {0x06})) << c.Error();
  // Acknowledged at the link-up rate; the radio listens at the new one afterwards.
  ASSERT_TRUE(c.Expect({0x3F, 0x06, 0x04, 0x80, 0x08, 0x98, 0x01, 0x01, 0x95}, {0x06}))
      << c.Error();
  EXPECT_EQ(driver_->Radio().ListenRate(), 115200u);
  ASSERT_TRUE(line_->SetRate(115200));
  ASSERT_TRUE(c.Expect({0x06}, {0x06})) << c.Error();
  ASSERT_TRUE(c.Expect({0x40}, {0x06})) << c.Error();
  ASSERT_TRUE(c.Expect(UploadFrame(905), {0x06})) << c.Error();
  ASSERT_TRUE(c.Expect({0x4F}, {0x5F, 0x02, 0x03, 0x00, 0x9C})) << c.Error();
  ASSERT_TRUE(c.Expect({0x43}, {0x06})) << c.Error();

  // Held by reference, so the second look after the upload sees the erased contents. The first
  // look must find a byte other than FF, or the erase would prove nothing.
  const auto& flash = driver_->Radio().Flash();
  EXPECT_TRUE(std::any_of(flash.begin(), flash.end(), [](std::uint8_t b) { return b != 0xFF; }));
  ASSERT_TRUE(c.Expect(UploadFrame(1367), {0x06})) << c.Error();
  EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(StageNow(), Stage::kProgramming);
  EXPECT_EQ(ViolationTexts(), "");
}

TEST_F(InProcessRadio, RefusedRateDrawsBF24AndALowerOneIsTaken) {
  RadioOptions options;
  options.acceptedRates = {57600};
  Open(options);
  Reach(Stage::kNewRate);
  // The refusal is the command byte with its top bit set, 3F as BF, and a code. Stage and rate
  // stay as they are, so another rate command can follow at 9600.
  ASSERT_TRUE(client_->Expect(NewRateFrame(115200), {0xBF, 0x24})) << client_->Error();
  EXPECT_EQ(StageNow(), Stage::kNewRate);
  EXPECT_EQ(driver_->Radio().ListenRate(), 9600u);
  ASSERT_TRUE(client_->Expect(NewRateFrame(57600), {0x06})) << client_->Error();
  ASSERT_TRUE(line_->SetRate(57600));
  ASSERT_TRUE(client_->Expect({0x06}, {0x06})) << client_->Error();
  EXPECT_EQ(ViolationTexts(), "");
}

TEST_F(InProcessRadio, ProgrammingReportsStatus4AndVerifyStatus3) {
  Open();
  Reach(Stage::kProgramming);
  const Bytes image = TestImage();
  ScriptedClient& c = *client_;
  for (std::uint32_t offset = 0; offset < 4 * 128; offset += 128) {
    // The first byte is enough to tell: data bytes in the test image are remainders modulo 251 and
    // so are never FF. Of these four blocks only block 3 is skipped.
    if (image[offset] == 0xFF) continue;  // blank in the test image
    ASSERT_TRUE(c.Expect(BlockFrame(offset, &image[offset], 128), {0x06})) << c.Error();
  }
  // Position 4 is blank in the image, so the inquiry comes where Program would send it too, after
  // the fifth position.
  ASSERT_TRUE(c.Expect({0x4F}, {0x5F, 0x02, 0x04, 0x00, 0x9B})) << c.Error();
  ASSERT_TRUE(c.Expect(EndRecord(), {0x06})) << c.Error();
  EXPECT_EQ(StageNow(), Stage::kVerify);

  // An erased block reads back as 128 bytes 0xFF with the checksum AE.
  for (std::uint32_t offset = 0; offset <= 4 * 128; offset += 128) {
    // 134 is five header bytes, 128 data bytes and the checksum. The header holds the count, not
    // the address, so it is the same at each offset.
    const Bytes reply = c.Exchange(ReadFrame(offset, 128), 134);
    ASSERT_EQ(reply.size(), 134u);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 5), (Bytes{0x52, 0x00, 0x00, 0x00, 0x80}));
    if (offset == 4 * 128) {
      EXPECT_EQ(Bytes(reply.begin() + 5, reply.end() - 1), Bytes(128, 0xFF));
      // 128 times FF adds 80 modulo 256, so the sum is 52+80+80 = 152, and AE brings its low byte
      // to zero.
      EXPECT_EQ(reply.back(), 0xAE);
    } else {
      EXPECT_EQ(Bytes(reply.begin() + 5, reply.end() - 1),
                Bytes(image.begin() + offset, image.begin() + offset + 128));
    }
  }
  ASSERT_TRUE(c.Expect({0x4F}, {0x5F, 0x02, 0x03, 0x00, 0x9C})) << c.Error();
  EXPECT_EQ(ViolationTexts(), "");
}

TEST_F(InProcessRadio, CompleteSessionReadsTheImageBack) {
  Open();
  const Bytes image = TestImage();
  std::uint16_t unit = 0;
  ASSERT_TRUE(client_->LinkUp(9600)) << client_->Error();
  ASSERT_TRUE(client_->SetUp(115200, &unit)) << client_->Error();
  ASSERT_EQ(unit, 128);
  ASSERT_TRUE(client_->Program(image, unit)) << client_->Error();
  ASSERT_TRUE(client_->Verify(image, unit)) << client_->Error();

  const RadioModel& radio = driver_->Radio();
  EXPECT_EQ(radio.Flash(), image);
  // 262144 / 128 = 2048: blank blocks are read back too, although they are not sent.
  EXPECT_EQ(radio.ReadsAnswered(), 2048u);
  // Counted from the image itself: block 4 and the 293 blocks whose number leaves 3 modulo 7 are
  // blank, so 1754 of the 2048 hold data.
  std::uint32_t dataBlocks = 0;
  for (std::ptrdiff_t b = 0; b < 2048; ++b) {
    dataBlocks += std::any_of(image.begin() + b * 128, image.begin() + (b + 1) * 128,
                              [](std::uint8_t x) { return x != 0xFF; });
  }
  EXPECT_EQ(radio.BlocksWritten(), dataBlocks);
  EXPECT_EQ(StageNow(), Stage::kVerify);
  EXPECT_EQ(radio.BytesAfterFailure(), 0u);
  EXPECT_EQ(ViolationTexts(), "");
}

}  // namespace
}  // namespace selkin::sim::test
