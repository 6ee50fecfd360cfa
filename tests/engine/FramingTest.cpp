// Send, Receive, Expect, ReadReply, ReadDataReply and BootChecksum on their own.

#include <gmock/gmock.h>

#include <algorithm>

#include "serial/ForwardingSerialDriver.h"
#include "support/EngineFixture.h"

namespace selkin::test {
namespace {

using ::testing::ElementsAre;

class FramingTest : public EngineFixture {
 protected:
  void SetUp() override { AttachForSteps(); }
};

// Passes everything on, but the read timer's tick arrives only as the read
// ends: KillTimer delivers it before it returns.
class LateTickNotify final : public UpdateNotify {
 public:
  LateTickNotify(UpdateNotify& inner, CFlashWriter& engine) : inner_(inner), engine_(engine) {}
  bool SetTimer(unsigned id, unsigned periodMs) override { return inner_.SetTimer(id, periodMs); }
  bool KillTimer(unsigned id) override {
    if (id == TIMER_READ) engine_.SignalTimeout();
    return inner_.KillTimer(id);
  }
  bool PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override {
    return inner_.PostMessage(message, wParam, lParam);
  }

 private:
  UpdateNotify& inner_;
  CFlashWriter& engine_;
};

TEST_F(FramingTest, SendWritesAndCountsEveryByte) {
  const Bytes five{1, 2, 3, 4, 5};
  EXPECT_EQ(engine->Send(0, five.data()), 0);
  EXPECT_TRUE(driver.written.empty());
  EXPECT_EQ(engine->Position(), 0u);

  EXPECT_EQ(engine->Send(5, five.data()), 0);
  EXPECT_EQ(driver.written, five);
  EXPECT_EQ(engine->Position(), 5u);
}

TEST_F(FramingTest, SendWithCancelSetWritesOneByteAndCountsNone) {
  const Bytes ten(10, 0x42);
  engine->RequestCancel();
  EXPECT_EQ(engine->Send(10, ten.data()), ERR_CANCELLED);
  EXPECT_EQ(driver.written.size(), 1u);
  EXPECT_EQ(engine->Position(), 0u);
}

TEST_F(FramingTest, SendStopsAtAFailedWriteWithTheEarlierBytesCounted) {
  const Bytes five{1, 2, 3, 4, 5};
  driver.pullCableAtWrite = 2;
  EXPECT_EQ(engine->Send(5, five.data()), ERR_COMM);
  EXPECT_THAT(driver.written, ElementsAre(1, 2));
  EXPECT_EQ(engine->Position(), 2u);
}

// A port call that fails because the device went away (an adapter pulled
// out) is told apart from one the port refused, for the front end's words;
// the result is the communication error either way.
TEST_F(FramingTest, AFailedPortCallTellsADeviceThatWentAway) {
  struct Row {
    const char* what;
    bool write;  // the write fails, or the read after it
    bool gone;
    FailureCause cause;
  };
  const Row rows[] = {
      {"write, the device gone", true, true, FailureCause::kDeviceGone},
      {"write, the device there", true, false, FailureCause::kWriteFailed},
      {"read, the device gone", false, true, FailureCause::kDeviceGone},
      {"read, the device there", false, false, FailureCause::kReadFailed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    driver.pullCableAtWrite = 0;
    driver.deviceGoesWithCable = row.gone;
    const std::uint8_t byte = 0x55;
    std::uint8_t got = 0;
    EXPECT_EQ(row.write ? engine->Send(1, &byte) : engine->Receive(1, 1, &got), ERR_COMM);
    EXPECT_EQ(engine->GetFailureDetail().cause, row.cause);
    EXPECT_EQ(engine->GetFailureDetail().result, ERR_COMM);
  }
}

TEST_F(FramingTest, ReceiveOfNothingArmsAndKillsTheReadTimer) {
  EXPECT_EQ(engine->Receive(0, 3, nullptr), 0);
  EXPECT_THAT(log.Entries(), ElementsAre("OpenPort COM1", "SetTimer 1 3000", "KillTimer 1"));
  EXPECT_EQ(driver.polls, 0u);
}

// The flags are looked at after the poll that stored the last byte too.
TEST_F(FramingTest, FlagsSeenAfterTheLastByteStillFailTheRead) {
  struct Row {
    bool cancel;
    bool timeout;
    int expected;
  };
  for (const Row& row : {Row{true, false, ERR_CANCELLED}, Row{false, true, ERR_TIMEOUT},
                         Row{true, true, ERR_CANCELLED}, Row{false, false, 0}}) {
    engine->SetFlags(0, 0);
    driver.Preload({0x11, 0x22, 0x33});
    driver.onRead = [&](std::size_t index) {
      if (index % 3 != 2) return;
      if (row.timeout) engine->SignalTimeout();
      if (row.cancel) engine->RequestCancel();
    };
    std::uint8_t buffer[3] = {};
    EXPECT_EQ(engine->Receive(3, 1, buffer), row.expected) << row.cancel << row.timeout;
    EXPECT_THAT(buffer, ElementsAre(0x11, 0x22, 0x33));
    EXPECT_FALSE(time.Armed(TIMER_READ));
  }
}

// A program held up mid-update (stopped with Ctrl-Z or SIGSTOP, or starved of
// the processor) wakes with its deadline passed and the answer waiting. The
// read still fails, as the checks after every poll say; what it tells must be
// what happened: the reply had come and was read late, not that it stopped.
// The radio held up too is the other case, told as before.
TEST_F(FramingTest, AReplyThatCameWholeButWasReadLateIsToldSo) {
  // Stands in for the scheduler: at the driver's `at`-th wait the program
  // is held up while `reply` comes and the clock passes the deadline, then
  // runs on without waiting.
  class HeldUp final : public ForwardingSerialDriver {
   public:
    HeldUp(FakeSerialDriver& fake, VirtualTime& time)
        : ForwardingSerialDriver(fake), fake_(fake), time_(time) {}
    int at = 0;  // 0: never
    Bytes reply;
    void WaitReadable(PortHandle port, std::chrono::milliseconds maxWait, const WakeSignal& wake,
                      std::uint32_t bytesWanted) override {
      if (++waits_ != at) {
        // A wait that ends early, as a bounded one may; the fake's own wait
        // would move time on to the deadline.
        if (at != 0) return;
        fake_.WaitReadable(port, maxWait, wake, bytesWanted);
        return;
      }
      fake_.Preload(reply);
      time_.Advance(5000);
    }

   private:
    FakeSerialDriver& fake_;
    VirtualTime& time_;
    int waits_ = 0;
  };
  enum class Reader { kProgramBlock, kReadReply, kReadDataReply };
  struct Row {
    const char* what;
    Reader reader;
    Bytes there;     // waiting before the read begins
    Bytes comes;     // comes while the program is held up
    int heldAtWait;  // 0: held up right after reading the first byte instead
    std::uint32_t expected, got;
    const char* told;
  };
  const char* late =
      "the reply had come, but was read only after its deadline had passed: this program was "
      "held up (stopped, or the computer too busy)";
  const Row rows[] = {
      {"a block's acknowledge, read as the deadline passed",
       Reader::kProgramBlock,
       {0x06},
       {},
       0,
       1,
       1,
       late},
      {"an error reply's head, one byte read as the deadline passed",
       Reader::kReadDataReply,
       {0xD2, 0x11},
       {},
       0,
       2,
       2,
       late},
      {"an acknowledge there when the held-up program saw its deadline",
       Reader::kReadReply,
       {},
       {0x06},
       2,
       1,
       1,
       late},
      {"half an error reply there when the deadline was seen",
       Reader::kReadDataReply,
       {},
       {0xD2},
       2,
       2,
       1,
       "the reply stopped after 1 of 2 bytes"},
      {"nothing there when the deadline was seen",
       Reader::kReadReply,
       {},
       {},
       2,
       1,
       0,
       "no answer in time"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HeldUp heldUp(driver, time);
    heldUp.at = row.heldAtWait;
    heldUp.reply = row.comes;
    EngineUnderTest held(heldUp, sleeper, images.View(), awake);
    time.SetTickHandler([&](unsigned id) {
      if (id == TIMER_READ) held.SignalTimeout();
    });
    held.AttachForSteps(notify, port);
    driver.Preload(row.there);
    if (row.heldAtWait == 0) {
      driver.onRead = [&](std::size_t) {
        if (held.TimeoutFlag() == 0) time.Advance(5000);
      };
    }

    std::uint8_t buffer[134] = {};
    std::uint32_t count = 0;
    const std::uint8_t block[128] = {};
    int result = 0;
    switch (row.reader) {
      case Reader::kProgramBlock:
        result = held.ProgramBlock(block, 0x8680, sizeof block);
        break;
      case Reader::kReadReply:
        result = held.ReadReply(2, &count, buffer);
        break;
      case Reader::kReadDataReply:
        result = held.ReadDataReply(sizeof buffer, &count, buffer);
        break;
    }
    EXPECT_EQ(result, ERR_TIMEOUT);
    const FailureDetail detail = held.GetFailureDetail();
    EXPECT_EQ(detail.cause, FailureCause::kNoAnswer);
    EXPECT_EQ(detail.expected, row.expected);
    EXPECT_EQ(detail.got, row.got);
    EXPECT_EQ(ReadAfterDeadline(detail), row.told == late);
    const std::string text = DescribeFailure(detail);
    EXPECT_NE(text.find(std::string(": ") + row.told + "."), std::string::npos) << text;
    if (row.reader == Reader::kProgramBlock) {
      EXPECT_EQ(text,
                std::string("Failed while programming the block at 0x00008680: ") + late + ".");
    }
    // What came and was not read stays in the queue, as after any failure.
    EXPECT_EQ(driver.Unread(), row.there.size() + row.comes.size() - driver.reads);

    driver.onRead = nullptr;
    driver.Restart({});
    driver.reads = 0;
    time.SetTickHandler(nullptr);
  }
}

TEST_F(FramingTest, ReceiveWithNothingArrivingTimesOutAtItsDeadlineWithoutSpinning) {
  std::uint8_t byte = 0;
  EXPECT_EQ(engine->Receive(1, 2, &byte), ERR_TIMEOUT);
  EXPECT_EQ(time.Now(), 2000u);
  EXPECT_EQ(engine->TimeoutFlag(), 1);
  // Every poll that found nothing was followed by a wait for the port, and
  // the first look came after one; the last empty look, after the deadline,
  // only told how much of the reply had come.
  EXPECT_GT(driver.emptyPolls, 0u);
  const std::size_t lookAtTheDeadline = 1;
  EXPECT_EQ(driver.waits, driver.emptyPolls - lookAtTheDeadline + 1);
  EXPECT_FALSE(time.Armed(TIMER_READ));

  // Only a read's own deadline fails it: the next read starts with the flag clear.
  driver.Preload({0x06});
  EXPECT_EQ(engine->Receive(1, 1, &byte), 0);
  EXPECT_EQ(byte, 0x06);
  EXPECT_EQ(engine->TimeoutFlag(), 0);
}

// A tick of a read's timer that was already on its way when the read ended
// (delivered here while KillTimer waits for it, as the notifications do) sets
// the flag after that read; the next read must not fail for it, while a cancel
// is never cleared that way.
TEST_F(FramingTest, ATickThatOutlivesItsReadFailsNoLaterRead) {
  LateTickNotify late(notify, *engine);
  engine->AttachForSteps(late, port);

  std::uint8_t reply[2] = {};
  std::uint32_t count = 0;
  driver.Preload({0x06});
  EXPECT_EQ(engine->ReadReply(sizeof reply, &count, reply), 0);
  EXPECT_EQ(engine->TimeoutFlag(), 1) << "the late tick did not land";

  driver.Preload({0x06});
  EXPECT_EQ(engine->ReadReply(sizeof reply, &count, reply), 0);
  EXPECT_EQ(reply[0], 0x06);

  // With nothing to read, a cancel requested before the read is still seen.
  engine->RequestCancel();
  EXPECT_EQ(engine->ReadReply(sizeof reply, &count, reply), ERR_CANCELLED);
}

// The driver learns how much of the reply is still to come, so it can let the
// rest pile up instead of waking for each byte: at every wait, all that the
// engine has not read yet.
TEST_F(FramingTest, EveryWaitTellsTheDriverHowManyBytesAreStillToCome) {
  for (std::uint32_t alreadyThere : {0u, 2u, 4u}) {
    engine->SetFlags(0, 0);
    driver.wantedAtWaits.clear();
    driver.readsAtWaits.clear();
    const std::size_t readBefore = driver.reads;
    driver.Preload(Bytes(alreadyThere, 0x5A));
    std::uint8_t buffer[5] = {};
    EXPECT_EQ(engine->Receive(5, 1, buffer), ERR_TIMEOUT);
    ASSERT_GT(driver.wantedAtWaits.size(), 1u);
    for (std::size_t i = 0; i < driver.wantedAtWaits.size(); ++i) {
      EXPECT_EQ(driver.wantedAtWaits[i], 5 - (driver.readsAtWaits[i] - readBefore)) << i;
    }
  }
}

TEST_F(FramingTest, ReceiveReportsAPortThatFails) {
  driver.pullCableAtWrite = 0;
  std::uint8_t byte = 0;
  EXPECT_EQ(engine->Receive(1, 1, &byte), ERR_COMM);
  EXPECT_FALSE(time.Armed(TIMER_READ));
}

TEST_F(FramingTest, ExpectComparesAllEightBitsAndConsumesTheByte) {
  driver.Preload({0xAB, 0xAA});
  EXPECT_EQ(engine->Expect(0xAA, 1), ERR_COMM);
  EXPECT_EQ(driver.Unread(), 1u);
  EXPECT_EQ(engine->Expect(0xAA, 1), 0);
}

struct ReplyCase {
  const char* name;
  std::uint32_t capacity;
  Bytes incoming;
  int result;
  std::uint32_t count;  // checked on success
  std::size_t unread;
  std::vector<unsigned> deadlines;  // TIMER_READ periods armed, in order
};
void PrintTo(const ReplyCase& c, std::ostream* os) {
  *os << c.name;
}

// Runs one reply reader on the case's incoming bytes and checks what it read,
// what it left unread and the deadlines it armed.
class ReplyReaderTest : public FramingTest, public ::testing::WithParamInterface<ReplyCase> {
 protected:
  using Reader = int (EngineUnderTest::*)(std::uint32_t, std::uint32_t*, std::uint8_t*);

  void Check(Reader read) {
    const ReplyCase& c = GetParam();
    driver.Preload(c.incoming);
    Bytes buffer(c.capacity + 1, 0xEE);
    std::uint32_t count = 12345;
    EXPECT_EQ(((*engine).*read)(c.capacity, &count, buffer.data()), c.result);
    if (c.result == 0) {
      EXPECT_EQ(count, c.count);
      EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + count, c.incoming.begin()));
    }
    EXPECT_EQ(driver.Unread(), c.unread);
    EXPECT_EQ(notify.ReadDeadlines(), c.deadlines);
    EXPECT_EQ(buffer[c.capacity], 0xEE) << "wrote past the capacity";
  }
};

class ReadReplyTest : public ReplyReaderTest {};

TEST_P(ReadReplyTest, ReadsWhatTheReplyShapeAllows) {
  Check(&EngineUnderTest::ReadReply);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadReplyTest,
    ::testing::Values(
        ReplyCase{"acknowledge", 2, {0x06, 0x99}, 0, 1, 1, {1000}},
        ReplyCase{"error reply", 2, {0xD0, 0x2A}, 0, 2, 0, {1000, 1000}},
        ReplyCase{
            "short data reply", 5, {0x37, 0x02, 0x00, 0x80, 0x47}, 0, 5, 0, {1000, 1000, 3000}},
        ReplyCase{"data reply past the capacity",
                  5,
                  {0x5F, 0x03, 1, 2, 3, 4},
                  ERR_COMM,
                  0,
                  4,
                  {1000, 1000}},
        ReplyCase{"no acknowledge at capacity 1", 1, {0xC0, 0x11}, ERR_COMM, 0, 1, {1000}},
        ReplyCase{"capacity 0", 0, {0x06}, ERR_COMM, 0, 1, {}},
        ReplyCase{"silence", 2, {}, ERR_TIMEOUT, 0, 0, {1000}},
        ReplyCase{"second byte missing", 2, {0xD0}, ERR_TIMEOUT, 0, 0, {1000, 1000}},
        ReplyCase{"checksum missing",
                  5,
                  {0x37, 0x02, 0x00, 0x80},
                  ERR_TIMEOUT,
                  0,
                  0,
                  {1000, 1000, 3000}}));

TEST_F(FramingTest, ReadRepliesRefuseMissingPlacesWithoutReading) {
  driver.Preload({0x06, 0x06});
  std::uint8_t buffer[8] = {};
  std::uint32_t count = 0;
  EXPECT_EQ(engine->ReadReply(8, nullptr, buffer), ERR_COMM);
  EXPECT_EQ(engine->ReadReply(8, &count, nullptr), ERR_COMM);
  EXPECT_EQ(engine->ReadDataReply(8, nullptr, buffer), ERR_COMM);
  EXPECT_EQ(engine->ReadDataReply(8, &count, nullptr), ERR_COMM);
  EXPECT_EQ(engine->ReadDataReply(1, &count, buffer), ERR_COMM);
  EXPECT_EQ(driver.Unread(), 2u);
  EXPECT_TRUE(notify.ReadDeadlines().empty());
}

Bytes DataReply(std::uint32_t announced, std::size_t dataBytes, bool withChecksum) {
  Bytes reply{0x52};
  const Bytes l = Be32(announced);
  reply.insert(reply.end(), l.begin(), l.end());
  reply.insert(reply.end(), dataBytes, 0xFF);
  if (withChecksum) reply.push_back(Checksum(reply));
  return reply;
}

class ReadDataReplyTest : public ReplyReaderTest {};

TEST_P(ReadDataReplyTest, ReadsWhatTheReplyShapeAllows) {
  Check(&EngineUnderTest::ReadDataReply);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadDataReplyTest,
    ::testing::Values(
        ReplyCase{
            "long data reply", 134, DataReply(128, 128, true), 0, 134, 0, {2000, 3000, 10000}},
        ReplyCase{"error reply", 134, {0xD2, 0x11}, 0, 2, 0, {2000}},
        ReplyCase{"length 0xFFFFFFFF",
                  134,
                  DataReply(0xFFFFFFFF, 128, true),
                  ERR_COMM,
                  0,
                  129,
                  {2000, 3000}},
        ReplyCase{"length one past the capacity",
                  134,
                  DataReply(129, 129, true),
                  ERR_COMM,
                  0,
                  130,
                  {2000, 3000}},
        ReplyCase{
            "data reply at capacity 4", 4, DataReply(128, 128, true), ERR_COMM, 0, 132, {2000}},
        ReplyCase{"acknowledge alone", 134, {0x06}, ERR_TIMEOUT, 0, 0, {2000}},
        ReplyCase{"a data byte missing",
                  134,
                  DataReply(128, 127, true),
                  ERR_TIMEOUT,
                  0,
                  0,
                  {2000, 3000, 10000}}));

// A data reply is read in three pieces, but the driver is told what the whole
// reply still lacks, so a read-back block costs one long wait, not three.
TEST_F(FramingTest, DataReplyWaitsAskForTheRestOfTheWholeReply) {
  const Bytes reply = DataReply(128, 128, true);
  for (std::size_t alreadyThere : {0u, 1u, 2u, 4u, 5u, 133u}) {
    engine->SetFlags(0, 0);
    driver.wantedAtWaits.clear();
    driver.readsAtWaits.clear();
    const std::size_t readBefore = driver.reads;
    driver.Preload(Bytes(reply.begin(), reply.begin() + static_cast<long>(alreadyThere)));
    std::uint8_t buffer[134] = {};
    std::uint32_t count = 0;
    EXPECT_EQ(engine->ReadDataReply(134, &count, buffer), ERR_TIMEOUT);
    ASSERT_FALSE(driver.wantedAtWaits.empty());
    for (std::size_t i = 0; i < driver.wantedAtWaits.size(); ++i) {
      EXPECT_EQ(driver.wantedAtWaits[i], 134 - (driver.readsAtWaits[i] - readBefore)) << i;
    }
    // The waits that found nothing there asked for all that had not come.
    EXPECT_EQ(driver.wantedAtWaits.back(), 134 - alreadyThere);
  }
}

TEST_F(FramingTest, BootChecksumIsTheTwosComplementOfTheSum) {
  struct Row {
    Bytes bytes;
    std::uint8_t start;
    std::uint8_t checksum;
  };
  for (const Row& row : {Row{{0x50, 0xFF, 0xFF, 0xFF, 0xFF}, 0x00, 0xB4}, Row{{}, 0x00, 0x00},
                         Row{{}, 0x01, 0xFF}, Row{{0x37, 0x02, 0x00, 0x80}, 0x00, 0x47},
                         // a head sent separately: its sum loaded first, the rest passed
                         Row{{0xFF, 0xFF, 0xFF, 0xFF}, 0x50, 0xB4}}) {
    std::uint8_t accumulator = row.start;
    EngineUnderTest::BootChecksum(row.bytes.data(), static_cast<std::uint32_t>(row.bytes.size()),
                                  accumulator);
    EXPECT_EQ(accumulator, row.checksum);
  }
}

}  // namespace
}  // namespace selkin::test
