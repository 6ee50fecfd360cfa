#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/PtyRadioServer.h"
#include "sim/RadioOptions.h"

namespace selkin {

// A test against the simulated radio on a pseudo-terminal of its own, which
// is stopped when the test ends.
class PtyRadioTest : public ::testing::Test {
 protected:
  // Starts the radio, or a new one in place of the last; path_ is its device.
  void StartRadio(const sim::RadioOptions& options) {
    if (radio_) radio_->Stop();
    radio_ = std::make_unique<sim::PtyRadioServer>(options);
    std::string error;
    ASSERT_TRUE(radio_->Start(&error)) << error;
    path_ = radio_->DevicePath();
  }
  void TearDown() override {
    if (radio_) radio_->Stop();
  }

  std::unique_ptr<sim::PtyRadioServer> radio_;
  std::string path_;
};

}  // namespace selkin
