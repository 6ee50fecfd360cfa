// The few cases that run on real time: deadlines measured by a real timer
// thread, and a cancel from another thread waking a waiting read.

#include <gmock/gmock.h>

#include <future>

#include "engine/ThreadedNotify.h"
#include "support/EngineFixture.h"

namespace selkin::test {
namespace {

using namespace std::chrono_literals;

// Plays the window: every TIMER_READ tick raises the engine's timeout flag.
class WindowStandIn : public NotifyHandler {
 public:
  explicit WindowStandIn(CFlashWriter& engine) : engine_(engine) {}
  void OnTimer(unsigned id) override {
    if (id == TIMER_READ) engine_.SignalTimeout();
  }
  void OnMessage(unsigned, std::intptr_t, std::intptr_t) override {}

 private:
  CFlashWriter& engine_;
};

class RealTimeTest : public EngineFixture {
 protected:
  RealTimeTest() : window(*engine), realNotify(window) {
    driver.realTime = true;
    const PortHandle opened = driver.OpenPort("COM1", false);
    engine->AttachForSteps(realNotify, opened);
  }
  WindowStandIn window;
  ThreadedNotify realNotify;
};

TEST_F(RealTimeTest, ReplyThatNeverComesTimesOutAfterItsDeadline) {
  const auto start = std::chrono::steady_clock::now();
  std::uint8_t buffer[2] = {};
  std::uint32_t count = 0;
  EXPECT_EQ(engine->ReadReply(sizeof buffer, &count, buffer), ERR_TIMEOUT);
  // Never before the deadline; how much later is up to the machine.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
  // It slept in the driver between polls instead of spinning (and once before
  // its first look); its last look, after the deadline, only told how much of
  // the reply had come.
  const std::size_t lookAtTheDeadline = 1;
  EXPECT_EQ(driver.waits, driver.emptyPolls - lookAtTheDeadline + 1);
}

TEST_F(RealTimeTest, CancelFromAnotherThreadEndsAWaitingRead) {
  std::uint8_t byte = 0;
  std::future<int> read = std::async(std::launch::async, [&] {
    return engine->Receive(1, 60, &byte);  // a deadline far beyond the test's patience
  });
  std::this_thread::sleep_for(20ms);
  engine->RequestCancel();
  ASSERT_EQ(read.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(read.get(), ERR_CANCELLED);
}

}  // namespace
}  // namespace selkin::test
