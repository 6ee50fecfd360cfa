// RunUpdate against the in-process simulated radio: what it does before the
// engine starts.
#include "cli/FlashRun.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/Sleeper.h"
#include "serial/ForwardingSerialDriver.h"
#include "sim/SimSerialDriver.h"

namespace selkin {
namespace {

class InstantSleeper final : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds) override {}
};

// The first probe open fails as if another program had the port for a moment
// (ModemManager looking at a new adapter); every later open goes through.
class BusyForAMomentDriver final : public ForwardingSerialDriver {
 public:
  explicit BusyForAMomentDriver(SerialDriver& inner) : ForwardingSerialDriver(inner) {}
  PortHandle OpenPort(const char* portName, bool probe) override {
    if (probe && !refused_) {
      refused_ = true;
      lastFailure_ = PortOpenFailure::kBusy;
      return INVALID_HANDLE_VALUE;
    }
    if (!probe) ++updateOpens;
    lastFailure_ = PortOpenFailure::kNone;
    return ForwardingSerialDriver::OpenPort(portName, probe);
  }
  PortOpenFailure LastOpenFailure() const override { return lastFailure_; }

  int updateOpens = 0;

 private:
  bool refused_ = false;
  PortOpenFailure lastFailure_ = PortOpenFailure::kNone;
};

// With "Auto" the rates come from a probe. A probe that could not open the port
// leaves none to choose from, so the update stops at once with the port's
// error, before anything is sent, instead of failing after the boot upload.
TEST(FlashRunTest, AProbeThatCannotOpenThePortStopsBeforeTheUpdate) {
  sim::SimSerialDriver radio{sim::RadioOptions{}};
  BusyForAMomentDriver driver(radio);
  InstantSleeper sleeper;
  WakeSignal interrupt;
  std::ostringstream out;
  std::ostringstream err;
  const UpdateRequest request{"COM1", "/dev/ttyUSB0", "", "Auto"};

  EXPECT_EQ(
      RunUpdate(request, driver, sleeper, RunOutput{out, err, false, false, {}, {}}, interrupt),
      0x90);
  EXPECT_EQ(driver.updateOpens, 0);
  EXPECT_EQ(radio.Radio().BytesReceived(), 0u);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("Failed to open serial port.\n"
                           "Failed while opening the port: the port could not be opened.\n"
                           "Result code: 0x90 (144)\n"),
            std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("/dev/ttyUSB0 is busy"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace selkin
