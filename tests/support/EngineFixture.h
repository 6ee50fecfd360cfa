#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "EngineUnderTest.h"
#include "EventLog.h"
#include "FakeSerialDriver.h"
#include "FakeSleeper.h"
#include "RadioTurns.h"
#include "RecordingAwakeKeeper.h"
#include "RecordingNotify.h"
#include "VirtualTime.h"

namespace selkin::test {

// The engine wired to a scripted radio on virtual time. TIMER_READ ticks raise
// the engine's timeout flag as the window would; a wait that could never end
// cancels the update so that a faulty engine fails a test instead of hanging it.
class EngineFixture : public ::testing::Test {
 protected:
  EngineFixture() : driver(time, log), notify(time, log), sleeper(time) {
    UseImages(images.View());
    time.SetTickHandler([this](unsigned id) {
      if (id == TIMER_READ) engine->SignalTimeout();
    });
    driver.onStuck = [this] { engine->RequestCancel(); };
    sleeper.CountWritesWith([this] { return driver.written.size(); });
  }

  void UseImages(const FirmwareImages& view) {
    engine = std::make_unique<EngineUnderTest>(driver, sleeper, view, awake);
  }

  // Opens the fake port and gives the engine what the worker gives its steps.
  void AttachForSteps() {
    port = driver.OpenPort("COM1", false);
    engine->AttachForSteps(notify, port);
  }

  // A whole update on the worker thread; returns its completion message.
  PostedMessage RunUpdate(const char* rate = "115200", std::uint32_t mask = 0) {
    EXPECT_EQ(engine->Start(&notify, "COM1", rate, mask), 1);
    std::optional<PostedMessage> message = notify.WaitForMessage();
    EXPECT_TRUE(message.has_value()) << "no completion message";
    return message.value_or(PostedMessage{0, -1, -1});
  }

  // The line rates set so far, in order, as the log shows them.
  std::vector<std::string> Rates() const {
    std::vector<std::string> rates;
    for (const std::string& e : log.Entries()) {
      if (e.rfind("SetLineRate ", 0) == 0) rates.push_back(e.substr(12));
    }
    return rates;
  }

  // The driver and notification saw nothing that breaks their contracts, and the
  // engine kept to the script and wrote nothing after it ended.
  void ExpectNoDeviations() const {
    EXPECT_TRUE(driver.deviations.empty()) << ::testing::PrintToString(driver.deviations);
  }

  VirtualTime time;
  EventLog log;
  FakeSerialDriver driver;
  RecordingNotify notify;
  FakeSleeper sleeper;
  // Declared before the engine, which holds it until it is destroyed.
  RecordingAwakeKeeper awake{&log};
  TestImages images;
  std::unique_ptr<EngineUnderTest> engine;
  PortHandle port = INVALID_HANDLE_VALUE;  // the one AttachForSteps opened
};

}  // namespace selkin::test
