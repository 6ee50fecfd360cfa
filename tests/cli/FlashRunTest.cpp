// RunUpdate against the in-process simulated radio: what it does before the
// engine starts, and how it ends after a stop.
#include "cli/run/FlashRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "StoppableBuffer.h"
#include "cli/terminal/QueuedOutput.h"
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
  const UpdateRequest request{"COM1", "/dev/ttyUSB0", "", "Auto", ""};

  EXPECT_EQ(
      RunUpdate(request, driver, sleeper, RunOutput{out, err, false, false, {}, {}, {}}, interrupt),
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

// Raises the stop, as a stop signal would, at a moment a signal from outside
// could only hit by chance: the update's first byte, or the moment it has
// given the port back.
class StopAtDriver final : public ForwardingSerialDriver {
 public:
  enum class At { kFirstByte, kPortGivenBack };
  StopAtDriver(SerialDriver& inner, const WakeSignal& stop, At at)
      : ForwardingSerialDriver(inner), stop_(stop), at_(at) {}

  bool WriteByte(PortHandle port, std::uint8_t byte) override {
    if (at_ == At::kFirstByte) stop_.Notify();
    return ForwardingSerialDriver::WriteByte(port, byte);
  }
  bool WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) override {
    if (at_ == At::kFirstByte) stop_.Notify();
    return ForwardingSerialDriver::WriteBytes(port, bytes, count);
  }
  void ClosePort(PortHandle port) override {
    ForwardingSerialDriver::ClosePort(port);
    if (at_ == At::kPortGivenBack) stop_.Notify();
  }

 private:
  const WakeSignal& stop_;
  const At at_;
};

// An output that may be stopped. Never destroyed, and kept where the leak
// check finds it: a writer given up on is left behind in its write, and
// nothing orders its end before the end of the process.
struct Output {
  StoppableBuffer* gate;
  std::ostream* stream;
};

Output NewOutput() {
  static auto* const kept = new std::vector<Output>;
  auto* gate = new StoppableBuffer;
  kept->push_back(Output{gate, new std::ostream(gate)});
  return kept->back();
}

struct StopCase {
  StopAtDriver::At at;
  bool outStopped;
  bool errStopped;
  bool traceStopped;
  int exitStatus;
  // Where the outcome's first line is told, when that output takes it.
  enum class Told { kOut, kErr, kNowhere } told;
};

// However the outputs are stopped, a stop ends the run soon after the engine
// has: the cancel's status, or the success's when the port was already given
// back, told where it can be. Without the stop the run would wait for these
// outputs for as long as they take.
TEST(FlashRunTest, AStopEndsTheRunEvenWhenItsOutputsDoNotDrain) {
  using At = StopAtDriver::At;
  using Told = StopCase::Told;
  const StopCase cases[] = {
      {At::kPortGivenBack, true, false, false, 0, Told::kErr},
      {At::kPortGivenBack, false, false, true, 0, Told::kOut},
      {At::kPortGivenBack, true, true, true, 0, Told::kNowhere},
      {At::kFirstByte, false, true, false, 146, Told::kNowhere},
      {At::kFirstByte, true, false, true, 146, Told::kErr},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "stop at " << static_cast<int>(c.at) << ", out " << c.outStopped << ", err "
                 << c.errStopped << ", trace " << c.traceStopped);
    sim::SimSerialDriver radio{sim::RadioOptions{}};
    WakeSignal stop;
    StopAtDriver driver(radio, stop, c.at);
    InstantSleeper sleeper;
    const Output out = NewOutput();
    const Output err = NewOutput();
    const Output trace = NewOutput();
    if (c.outStopped) out.gate->Stop();
    if (c.errStopped) err.gate->Stop();
    if (c.traceStopped) trace.gate->Stop();
    auto traceQueue = std::make_shared<QueuedOutput>(*trace.stream, "lines of the trace");
    traceQueue->Stream() << "a line of the trace\n";

    RunOutput output{*out.stream, *err.stream, false, false, {}, {}, {}};
    // Shown at once: a stopped progress output holds its writer from the start.
    output.opening = "Updating the radio.";
    output.traceEnd = [traceQueue](const OutputPatience& patience) {
      traceQueue->Finish(patience);
    };
    const UpdateRequest request{"COM1", "/dev/ttyUSB0", "", "115200", ""};
    std::atomic<bool> ended{false};
    int status = -1;
    std::thread run([&] {
      status = RunUpdate(request, driver, sleeper, output, stop);
      ended.store(true);
    });
    // Only a hang detector; the run ends within a second of its engine.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ended.load() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended.load()) << "the run waited for its outputs after the stop";
    // As the run left them: a writer given up on finishes once its output goes.
    const std::string outText = out.gate->Text();
    const std::string errText = err.gate->Text();
    for (const Output* o : {&out, &err, &trace}) o->gate->Go();
    run.join();

    EXPECT_EQ(status, c.exitStatus);
    const char* first = c.exitStatus == 0 ? "Completed!  The firmware has been updated."
                                          : "Failed!  The firmware has not been updated.";
    EXPECT_EQ(outText.find(first) != std::string::npos, c.told == Told::kOut) << outText;
    EXPECT_EQ(errText.find(first) != std::string::npos, c.told == Told::kErr) << errText;
  }
}

// A stop that lands after the verify, once the engine has given the port back
// but before it has told its end: the run tells "Cancelling", and the success
// stands. A line then says that the stop came too late, before "Completed!",
// so that the owner does not take the radio for a stopped one.
class StopAfterTheVerifyDriver final : public ForwardingSerialDriver {
 public:
  StopAfterTheVerifyDriver(SerialDriver& inner, const WakeSignal& stop, StoppableBuffer& out)
      : ForwardingSerialDriver(inner), stop_(stop), out_(out) {}
  void ClosePort(PortHandle port) override {
    ForwardingSerialDriver::ClosePort(port);
    stop_.Notify();
    // The engine ends only once the run has taken the stop as a cancel.
    out_.WaitForTextAfter(0, "Cancelling");
  }

 private:
  const WakeSignal& stop_;
  StoppableBuffer& out_;
};

TEST(FlashRunTest, AStopTooLateForTheUpdateSaysSoBeforeTheSuccess) {
  sim::SimSerialDriver radio{sim::RadioOptions{}};
  WakeSignal stop;
  const Output out = NewOutput();
  const Output err = NewOutput();
  StopAfterTheVerifyDriver driver(radio, stop, *out.gate);
  InstantSleeper sleeper;
  RunOutput output{*out.stream, *err.stream, false, false, {}, {}, {}};
  // A fixed rate: no probe, so the only close is the update's.
  const UpdateRequest request{"COM1", "/dev/ttyUSB0", "", "115200", ""};

  EXPECT_EQ(RunUpdate(request, driver, sleeper, output, stop), 0);
  const std::string text = out.gate->Text();
  EXPECT_NE(text.find("Cancelling: waiting for the update to stop and give the port back...\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nThe stop came too late: the update had already completed.\n"
                      "Completed!  The firmware has been updated.\n"),
            std::string::npos)
      << text;
  EXPECT_LT(text.find("Cancelling"), text.find("The stop came too late")) << text;

  // Without a stop, no such line.
  sim::SimSerialDriver again{sim::RadioOptions{}};
  std::ostringstream plain;
  std::ostringstream plainErr;
  WakeSignal never;
  EXPECT_EQ(RunUpdate(request, again, sleeper, RunOutput{plain, plainErr, false, false, {}, {}, {}},
                      never),
            0);
  EXPECT_NE(plain.str().find("Completed!"), std::string::npos) << plain.str();
  EXPECT_EQ(plain.str().find("too late"), std::string::npos) << plain.str();
}

}  // namespace
}  // namespace selkin
