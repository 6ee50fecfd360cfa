#pragma once

#include <atomic>
#include <functional>

#include "VirtualTime.h"
#include "serial/ForwardingSerialDriver.h"
#include "sim/SimSerialDriver.h"

namespace selkin::test {

// The in-process simulated radio with the read deadlines on virtual time. The
// radio answers within the write that provoked it, so when nothing is waiting
// nothing will come: time jumps to the next timer at once. (Faults that delay a
// reply need real time and are not run through this.)
class SimOnVirtualTime final : public ForwardingSerialDriver {
 public:
  SimOnVirtualTime(sim::SimSerialDriver& radio, VirtualTime& time)
      : ForwardingSerialDriver(radio), radio_(radio), time_(time) {}

  // Called before each byte goes to the radio, with the radio's stage and the
  // count of bytes written so far.
  std::function<void(sim::Stage, std::size_t)> beforeWrite;
  std::size_t Written() const { return written_; }
  std::function<void()> onStuck;

  bool WriteByte(PortHandle port, std::uint8_t byte) override {
    if (beforeWrite) beforeWrite(radio_.CurrentStage(), written_);
    ++written_;
    return radio_.WriteByte(port, byte);
  }
  void WaitReadable(PortHandle port, std::chrono::milliseconds, const WakeSignal&,
                    std::uint32_t) override {
    std::uint32_t waiting = 0;
    if (!radio_.BytesWaiting(port, waiting) || waiting > 0) return;
    if (!time_.AdvanceToNext(std::nullopt) && onStuck) onStuck();
  }

 private:
  sim::SimSerialDriver& radio_;
  VirtualTime& time_;
  std::size_t written_ = 0;
};

}  // namespace selkin::test
