// RunUpdate against the in-process simulated radio: what it does before the
// engine starts.
#include "cli/FlashRun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "engine/Sleeper.h"
#include "sim/SimSerialDriver.h"

namespace selkin {
namespace {

class InstantSleeper final : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds) override {}
};

// The first probe open fails as if another program had the port for a moment
// (ModemManager looking at a new adapter); every later open goes through.
class BusyForAMomentDriver final : public SerialDriver {
 public:
  explicit BusyForAMomentDriver(SerialDriver& inner) : inner_(inner) {}
  PortHandle OpenPort(const char* portName, bool probe) override {
    if (probe && !refused_) {
      refused_ = true;
      errno = EBUSY;
      return INVALID_HANDLE_VALUE;
    }
    if (!probe) ++updateOpens;
    return inner_.OpenPort(portName, probe);
  }
  bool SaveAndClearTimeouts(PortHandle p, CommTimeouts& s, bool& ok) override {
    return inner_.SaveAndClearTimeouts(p, s, ok);
  }
  int SetLineRate(PortHandle p, std::uint32_t r) override { return inner_.SetLineRate(p, r); }
  bool WriteByte(PortHandle p, std::uint8_t b) override { return inner_.WriteByte(p, b); }
  bool BytesWaiting(PortHandle p, std::uint32_t& c) override { return inner_.BytesWaiting(p, c); }
  bool ReadByte(PortHandle p, std::uint8_t& b) override { return inner_.ReadByte(p, b); }
  void RestoreTimeouts(PortHandle p, const CommTimeouts& s) override {
    inner_.RestoreTimeouts(p, s);
  }
  void ClosePort(PortHandle p) override { inner_.ClosePort(p); }
  bool QueryLineSettings(PortHandle p) override { return inner_.QueryLineSettings(p); }
  bool TryLineRate(PortHandle p, std::uint32_t r) override { return inner_.TryLineRate(p, r); }
  void WaitReadable(PortHandle p, std::chrono::milliseconds w, const WakeSignal& s,
                    std::uint32_t n) override {
    inner_.WaitReadable(p, w, s, n);
  }

  int updateOpens = 0;

 private:
  SerialDriver& inner_;
  bool refused_ = false;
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

  EXPECT_EQ(RunUpdate(request, driver, sleeper, RunOutput{out, err, false, false, {}}, interrupt),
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
