// The radio served on a real pseudo-terminal, reached with plain POSIX calls.
#include "sim/PtyRadioServer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "ScriptedClient.h"
#include "serial/SleepLead.h"

namespace selkin::sim::test {
namespace {

using namespace std::chrono_literals;

// Opens the device the way the serial driver does: exclusive, raw, 9600 bps.
int OpenAsTool(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  termios t{};
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0 || tcgetattr(fd, &t) != 0) {
    close(fd);
    return -1;
  }
  cfmakeraw(&t);
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Like the driver: the exclusive flag goes with the descriptor.
void CloseAsTool(int fd) {
  ioctl(fd, TIOCNXCL);
  close(fd);
}

class PtyRadio : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    ASSERT_FALSE(server_.DevicePath().empty());
  }

  PtyRadioServer server_{RadioOptions{}};
};

TEST_F(PtyRadio, ShortSessionThroughTheRateChange) {
  const int fd = OpenAsTool(server_.DevicePath());
  ASSERT_GE(fd, 0);
  FdLine line(fd);
  ScriptedClient client(line);
  ASSERT_TRUE(client.LinkUp(9600)) << client.Error();
  ASSERT_TRUE(client.Expect({0x27}, {0x37, 0x02, 0x00, 0x80, 0x47})) << client.Error();
  ASSERT_TRUE(client.Expect(DeviceSelectFrame(), {0x06})) << client.Error();
  ASSERT_TRUE(client.Expect(NewRateFrame(115200), {0x06})) << client.Error();
  ASSERT_TRUE(line.SetRate(115200));
  ASSERT_TRUE(client.Expect({0x06}, {0x06})) << client.Error();
  EXPECT_EQ(server_.CurrentStage(), Stage::kEnterProgramming);
  CloseAsTool(fd);

  ASSERT_TRUE(server_.WaitForSessions(1, 10s));
  const auto sessions = server_.Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].violationCount, 0u);
  EXPECT_EQ(sessions[0].finalStage, Stage::kEnterProgramming);
  EXPECT_EQ(sessions[0].bytesSent, 1u + 1 + 2 + 1852 + 1 + 5 + 1 + 1 + 1);
  EXPECT_EQ(server_.CurrentStage(), Stage::kMatching);
}

TEST_F(PtyRadio, RadioHearsTheRateTheToolSet) {
  const int fd = OpenAsTool(server_.DevicePath());
  ASSERT_GE(fd, 0);
  FdLine line(fd);
  ScriptedClient client(line);
  ASSERT_TRUE(client.Match(9600)) << client.Error();
  ASSERT_TRUE(line.SetRate(4800));
  ASSERT_TRUE(line.Write({0x55}));
  CloseAsTool(fd);

  ASSERT_TRUE(server_.WaitForSessions(1, 10s));
  const auto session = server_.Sessions().at(0);
  // The byte itself, and what it turned into where 55 was due.
  ASSERT_EQ(session.violationCount, 2u);
  EXPECT_NE(session.violations[0].text.find("sent at 4800 bps while the radio listens at 9600"),
            std::string::npos);
  EXPECT_EQ(session.finalStage, Stage::kSync);
}

TEST_F(PtyRadio, NextSessionStartsAfreshAndTheOpenStaysExclusive) {
  int fd = OpenAsTool(server_.DevicePath());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(OpenAsTool(server_.DevicePath()), -1);
  {
    FdLine line(fd);
    ScriptedClient client(line);
    ASSERT_TRUE(client.Match(9600)) << client.Error();
    ASSERT_TRUE(client.Expect({0x55}, {0xAA})) << client.Error();
    // Both echoes leave together; the second is never read.
    ASSERT_TRUE(client.Expect({0x07, 0x3C}, {0x07})) << client.Error();
  }
  CloseAsTool(fd);
  ASSERT_TRUE(server_.WaitForSessions(1, 10s));

  fd = OpenAsTool(server_.DevicePath());
  ASSERT_GE(fd, 0);
  FdLine line(fd);
  EXPECT_TRUE(line.Read(1, 0ms).empty());  // nothing left over from the last session
  ScriptedClient client(line);
  ASSERT_TRUE(client.Match(9600)) << client.Error();  // matching again, not waiting for 55
  ASSERT_TRUE(client.Expect({0x55}, {0xAA})) << client.Error();
  CloseAsTool(fd);
  ASSERT_TRUE(server_.WaitForSessions(2, 10s));
  EXPECT_EQ(server_.Sessions().at(1).violationCount, 0u);
}

// Another program tries the device twice while the tool holds it (a second
// flasher's probe and its own open): its opens fail or are closed at once. The
// tool's session goes on; only the tool's close ends it.
TEST_F(PtyRadio, AnotherProgramsOpenAndCloseEndNoSession) {
  const int fd = OpenAsTool(server_.DevicePath());
  ASSERT_GE(fd, 0);
  FdLine line(fd);
  ScriptedClient client(line);
  ASSERT_TRUE(client.Match(9600)) << client.Error();

  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(OpenAsTool(server_.DevicePath()), -1);
    // As root the exclusive flag does not refuse the open; the lock then does.
    const int plain = open(server_.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (plain >= 0) close(plain);
  }

  ASSERT_TRUE(client.Expect({0x55}, {0xAA})) << client.Error();
  EXPECT_TRUE(server_.Sessions().empty());
  EXPECT_EQ(server_.CurrentStage(), Stage::kBootSize);
  CloseAsTool(fd);
  ASSERT_TRUE(server_.WaitForSessions(1, 10s));
  EXPECT_EQ(server_.Sessions().at(0).violationCount, 0u);
  EXPECT_EQ(server_.Sessions().at(0).finalStage, Stage::kBootSize);
}

TEST_F(PtyRadio, GarbageAndATruncatedFrameLeaveTheServerServing) {
  int fd = OpenAsTool(server_.DevicePath());
  ASSERT_GE(fd, 0);
  {
    FdLine line(fd);
    std::uint32_t state = 12345;
    for (std::uint32_t rate : {9600u, 2400u, 115200u, 9600u}) {
      ASSERT_TRUE(line.SetRate(rate));
      Bytes garbage(3000);
      for (auto& b : garbage)
        b = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 16);
      ASSERT_TRUE(line.Write(garbage));
    }
    ASSERT_TRUE(line.Write({0x10, 0x04, 0x30}));  // and gone mid-frame
  }
  CloseAsTool(fd);
  ASSERT_TRUE(server_.WaitForSessions(1, 10s));

  fd = OpenAsTool(server_.DevicePath());
  ASSERT_GE(fd, 0);
  FdLine line(fd);
  ScriptedClient client(line);
  ASSERT_TRUE(client.LinkUp(9600)) << client.Error();
  EXPECT_EQ(server_.CurrentSession().violationCount, 0u);
  CloseAsTool(fd);
}

// The radio's replies and a looped cable's echoes pass the same adapter: the
// answers to turns made one after the other come at its timer's time-outs, a
// latency apart, however soon the other end answered.
TEST(PtyRadioServer, RepliesAndEchoesPassTheAdaptersTimerAlike) {
  for (const bool loopback : {false, true}) {
    SCOPED_TRACE(loopback ? "looped cable" : "radio");
    RadioOptions options;
    options.latency = 40ms;
    options.loopback = loopback;
    PtyRadioServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    const int fd = OpenAsTool(server.DevicePath());
    ASSERT_GE(fd, 0);
    FdLine line(fd);
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [sent, answer] : {std::pair<std::uint8_t, std::uint8_t>{0x00, 0x00},
                                       std::pair<std::uint8_t, std::uint8_t>{0x55, 0xAA}}) {
      ASSERT_TRUE(line.Write(Bytes{sent}));
      ASSERT_EQ(line.Read(1, 5s), Bytes{loopback ? sent : answer});
    }
    // The second answer came at a time-out after the one that carried the first.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);
    CloseAsTool(fd);
  }
}

// A paced radio answers no sooner than the command's bytes and its own take on
// the line, however early its timer is asked to wake it. (Both ways at once:
// the answer to the first byte is on its way while the second arrives.)
TEST(PtyRadioServer, APacedReplyTakesItsLineTimeBothWays) {
  RadioOptions options;
  options.pace = true;
  PtyRadioServer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  const int fd = OpenAsTool(server.DevicePath());
  ASSERT_GE(fd, 0);
  FdLine line(fd);
  ScriptedClient client(line);
  ASSERT_TRUE(client.Match(9600)) << client.Error();
  std::this_thread::sleep_for(20ms);  // the rest of the matching burst leaves the line
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(line.Write({0x55, 0x07}));
  ASSERT_EQ(line.Read(2, 5s), (Bytes{0xAA, 0x07}));
  constexpr auto kByteAt9600 = std::chrono::nanoseconds(1'000'000'000 / 960);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 3 * kByteAt9600 - SleepLead::kMaxLead);
  CloseAsTool(fd);
}

// In place of the radio, a looped cable: every byte is back after its one
// crossing of the line and the adapter, at a rate that garbles
// every fourth one wrong, and the session says it was a loop.
TEST(PtyRadioServer, ALoopedCableSendsEveryByteBackAtLinePace) {
  RadioOptions options;
  options.loopback = true;
  options.latency = 20ms;
  options.garbledRates = {9600};
  PtyRadioServer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  const int fd = OpenAsTool(server.DevicePath());
  ASSERT_GE(fd, 0);
  FdLine line(fd);
  const Bytes sent = {0x01, 0x55, 0xAA, 0xFF, 0x80, 0x7F, 0x10, 0x20};
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(line.Write(sent));
  const Bytes back = line.Read(sent.size(), 5s);
  const auto took = std::chrono::steady_clock::now() - start;
  Bytes expected = sent;
  expected[3] = Garbled(sent[3]);
  expected[7] = Garbled(sent[7]);
  EXPECT_EQ(back, expected);
  constexpr auto kByteAt9600 = std::chrono::nanoseconds(1'000'000'000 / 960);
  // The adapter's timer may run out as the last byte comes.
  EXPECT_GE(took, 8 * kByteAt9600 - SleepLead::kMaxLead);
  CloseAsTool(fd);
  ASSERT_TRUE(server.WaitForSessions(1, 5s));
  const auto session = server.Sessions().front();
  EXPECT_TRUE(session.loopback);
  EXPECT_EQ(session.bytesReceived, 8u);
  EXPECT_EQ(session.bytesSent, 8u);
  EXPECT_TRUE(session.violations.empty());
}

TEST(PtyRadioServer, StopsWhenIdle) {
  PtyRadioServer server{RadioOptions{}};
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  server.Stop();
  EXPECT_TRUE(server.Sessions().empty());
  server.Stop();  // idempotent
}

TEST(PtyRadioServer, StopsMidSessionAndRecordsIt) {
  PtyRadioServer server{RadioOptions{}};
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  const int fd = OpenAsTool(server.DevicePath());
  ASSERT_GE(fd, 0);
  FdLine line(fd);
  ScriptedClient client(line);
  ASSERT_TRUE(client.Match(9600)) << client.Error();
  ASSERT_TRUE(line.Write({0x55, 0x07}));
  ASSERT_EQ(line.Read(2, 5s), (Bytes{0xAA, 0x07}));
  server.Stop();
  const auto sessions = server.Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].finalStage, Stage::kBootSize);
  CloseAsTool(fd);
}

}  // namespace
}  // namespace selkin::sim::test
