#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "serial/SerialDriver.h"
#include "sim/AdapterLatencyTimer.h"
#include "sim/RadioModel.h"
#include "sim/RadioOptions.h"

namespace selkin::sim {

// The simulated radio behind one serial port, in this process: bytes written
// reach the model at once (or after their time on the wire, with pacing), and
// its replies wait in a receive queue until their release time. Any other port
// name fails to open. After the cable has been pulled every operation fails.
//
// Thread-safety: every operation and accessor takes the driver's lock, so the
// engine's worker may use the port while another thread calls the snapshot
// accessors. Radio() hands out the model itself: use it only while no other
// thread is inside the driver (for example after the worker was joined).
class SimSerialDriver final : public selkin::SerialDriver {
 public:
  explicit SimSerialDriver(RadioOptions options, std::string portName = "COM1");

  SimSerialDriver(const SimSerialDriver&) = delete;
  SimSerialDriver& operator=(const SimSerialDriver&) = delete;

  PortHandle OpenPort(const char* portName, bool probe) override;
  bool SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) override;
  int SetLineRate(PortHandle port, std::uint32_t rate) override;
  bool WriteByte(PortHandle port, std::uint8_t byte) override;
  bool BytesWaiting(PortHandle port, std::uint32_t& count) override;
  bool ReadByte(PortHandle port, std::uint8_t& byte) override;
  void RestoreTimeouts(PortHandle port, const CommTimeouts& saved) override;
  void ClosePort(PortHandle port) override;
  bool QueryLineSettings(PortHandle port) override;
  bool TryLineRate(PortHandle port, std::uint32_t rate) override;
  // False: this program is the other end, unless RadioOptions::port.realLine.
  bool IsRealSerialPort(PortHandle port) override;
  // Returns when the next byte is due; in-process bytes are handed over as
  // they fall due whatever `bytesWanted` says.
  void WaitReadable(PortHandle port, std::chrono::milliseconds maxWait, const WakeSignal& wake,
                    std::uint32_t bytesWanted = 1) override;

  RadioModel& Radio() { return radio_; }

  // Snapshots, safe while the port is in use on another thread.
  std::vector<Violation> Violations() const;
  std::uint64_t BytesAfterFailure() const;
  Stage CurrentStage() const;
  bool IsOpen() const;
  std::uint32_t LineRate() const;         // the PC side's current rate
  CommTimeouts CurrentTimeouts() const;   // what the port holds now
  std::uint32_t OpenCount() const;        // successful opens, probes included
  std::uint32_t UpdateOpenCount() const;  // ... of them, those that were no probe
  // Calls made with a handle that is not the open one, or reads and writes on a
  // probe handle: a sound caller makes none.
  std::uint32_t MisusedCalls() const;

 private:
  using Clock = std::chrono::steady_clock;

  struct Pending {
    std::uint8_t byte;
    std::uint32_t rate;  // the radio's rate when it sent the byte
    Clock::time_point releaseAt;
    std::optional<std::uint8_t> heard;  // fixed once the byte has arrived at the PC
  };

  // Caller holds the lock. `forTraffic`: reads and writes, not allowed on a probe handle.
  bool Usable(PortHandle port, bool forTraffic);
  void Schedule(Clock::time_point arrival);
  void SettleArrived(Clock::time_point now);

  mutable std::mutex mutex_;
  const RadioOptions options_;
  const std::string portName_;
  RadioModel radio_;

  PortHandle openHandle_ = INVALID_HANDLE_VALUE;
  bool openIsProbe_ = false;
  PortHandle nextHandle_ = 1;
  std::uint32_t openCount_ = 0;
  std::uint32_t updateOpenCount_ = 0;
  std::uint32_t misusedCalls_ = 0;
  std::uint32_t lineRate_ = 9600;
  CommTimeouts timeouts_;

  std::deque<Pending> received_;
  std::size_t settled_ = 0;  // how many at the front have arrived
  // Between the line and the PC: what `latency` holds back, and how.
  AdapterLatencyTimer adapter_{options_.latency};
  Clock::time_point toRadioFree_{};    // when the wire towards the radio is free again
  Clock::time_point fromRadioFree_{};  // ... and the wire back, when its last byte has crossed
};

}  // namespace selkin::sim
