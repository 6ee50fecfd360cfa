/*
 * Test base that puts a scripted client on a simulated serial driver and walks the radio to a
 * chosen stage. Open comes first, because the other helpers use the driver, line and client it
 * creates. Reach then plays the exchange step by step and checks the stage after each one. Tests
 * that close the port themselves set port_ to INVALID_HANDLE_VALUE, or TearDown would close it
 * again.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedClient.h"
#include "sim/SimSerialDriver.h"

namespace selkin::sim::test {

// The radio behind the in-process driver, opened as COM1, with a scripted
// client on the line. Replies are there as soon as a write returns.
class InProcessRadio : public ::testing::Test {
 protected:
  void Open(RadioOptions options = {}) {
    driver_ = std::make_unique<SimSerialDriver>(std::move(options));
    port_ = driver_->OpenPort("COM1", false);
    ASSERT_NE(port_, INVALID_HANDLE_VALUE);
    line_ = std::make_unique<DriverLine>(*driver_, port_);
    client_ = std::make_unique<ScriptedClient>(*line_);
  }

  void TearDown() override {
    if (driver_ && port_ != INVALID_HANDLE_VALUE) driver_->ClosePort(port_);
  }

  // What has arrived by now, without waiting.
  Bytes Arrived(std::size_t count = 1) { return line_->Read(count, std::chrono::milliseconds(0)); }

  Stage StageNow() const { return driver_->CurrentStage(); }

  // One line per violation; an empty string means there were none.
  std::string ViolationTexts() const {
    std::string all;
    for (const Violation& v : driver_->Violations()) all += v.text + "\n";
    return all;
  }

  // Drives a healthy exchange until the radio waits in `target` (the match at
  // 9600, the working rate 115200, an all-blank image programmed).
  void Reach(Stage target) {
    struct Step {
      Stage reached;
      std::function<bool()> run;
    };
    ScriptedClient& c = *client_;
    const std::vector<Step> steps = {
        {Stage::kSync, [&] { return c.Match(9600); }},
        {Stage::kBootSize, [&] { return c.Expect({0x55}, {0xAA}); }},
        {Stage::kUnitInquiry,
         [&] {
           // The two bytes give the length of what follows, high byte first: 7 * 256 + 60 = 1852.
           if (!c.Expect({0x07}, {0x07}) || !c.Expect({0x3C}, {0x3C})) return false;
           for (int k = 0; k < 1852; ++k) {
             // The cast wraps, so k = 256 sends 0x00 again.
             const auto b = static_cast<std::uint8_t>(k);
             if (!c.Expect({b}, {b})) return false;
           }
           return line_->Read(1, std::chrono::seconds(5)) == Bytes{0xAA};
         }},
        {Stage::kDeviceSelect, [&] { return c.Exchange({0x27}, 5).size() == 5; }},
        {Stage::kNewRate, [&] { return c.Expect(DeviceSelectFrame(), {0x06}); }},
        {Stage::kRateConfirm,
         [&] { return c.Expect(NewRateFrame(115200), {0x06}) && line_->SetRate(115200); }},
        {Stage::kEnterProgramming, [&] { return c.Expect({0x06}, {0x06}); }},
        {Stage::kTransitionUpload, [&] { return c.Expect({0x40}, {0x06}); }},
        {Stage::kTransition, [&] { return c.Expect(UploadFrame(905), {0x06}); }},
        {Stage::kSelectionUpload,
         [&] { return c.Expect({0x4F}, StatusReply(3)) && c.Expect({0x43}, {0x06}); }},
        {Stage::kProgramming, [&] { return c.Expect(UploadFrame(1367), {0x06}); }},
        {Stage::kVerify, [&] { return c.Program(Bytes(262144, 0xFF), 128); }},
    };
    for (const Step& step : steps) {
      // Tested before the step runs, so a stage the radio is already in, such as kMatching right
      // after Open, needs no exchange.
      if (StageNow() == target) return;
      ASSERT_TRUE(step.run()) << "on the way to " << StageName(target) << ": " << c.Error();
      ASSERT_EQ(StageNow(), step.reached) << ViolationTexts();
    }
    // Covers kVerify, reached by the last step, and fails for a stage that is not on this path.
    ASSERT_EQ(StageNow(), target);
  }

  // Each object is built on the one before it. Destruction runs in reverse order, so the client
  // goes before the line and the line before the driver.
  std::unique_ptr<SimSerialDriver> driver_;
  PortHandle port_ = INVALID_HANDLE_VALUE;
  std::unique_ptr<DriverLine> line_;
  std::unique_ptr<ScriptedClient> client_;
};

}  // namespace selkin::sim::test
