#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "EventLog.h"
#include "VirtualTime.h"
#include "serial/SerialDriver.h"

namespace selkin::test {

using Bytes = std::vector<std::uint8_t>;

// One turn of a scripted conversation: once the engine has written exactly
// `expect`, the radio's `reply` becomes readable `delayMs` later.
struct Exchange {
  Bytes expect;
  Bytes reply;
  std::uint64_t delayMs = 0;
};

// A serial driver that plays the radio from a script, on virtual time. It
// records every byte written, every deviation from the script and every call
// that breaks the driver's contract, so tests can assert on all of them.
class FakeSerialDriver final : public SerialDriver {
 public:
  static constexpr PortHandle kHandle = 7;

  FakeSerialDriver(VirtualTime& time, EventLog& log) : time_(time), log_(log) {}

  // --- setting the scene
  void Script(std::vector<Exchange> steps);
  // A radio switched off and on: the script starts anew, nothing is pending, and
  // the record of written bytes starts empty.
  void Restart(std::vector<Exchange> steps);
  // Bytes readable at once, before anything is written.
  void Preload(const Bytes& bytes);
  bool refuseOpen = false;
  bool refuseTimeoutRead = false;
  bool refuseTimeoutClear = false;
  std::set<std::uint32_t> refusedRates;
  // From this write (0 = the first byte) on, every port call fails: the cable is out.
  std::optional<std::size_t> pullCableAtWrite;
  // With the cable out, the port's device itself is gone (an adapter pulled
  // out), as PortWentAway tells.
  bool deviceGoesWithCable = false;
  // WaitReadable sleeps for real on the wake signal instead of moving virtual time.
  bool realTime = false;
  // Called when a wait could never end (no byte and no timer to come).
  std::function<void()> onStuck;
  // Called at the start of OpenPort (a test may hold the worker there).
  std::function<void()> onOpen;
  // Called after each byte read, with its index among all bytes read.
  std::function<void(std::size_t)> onRead;
  CommTimeouts portTimeouts{100, 1, 0, 0, 0};

  // --- what happened
  Bytes written;
  std::vector<std::uint32_t> writeRates;  // the line rate each byte went out at
  std::vector<std::string> deviations;    // script mismatches and contract breaches
  std::uint32_t lineRate = 0;
  std::size_t polls = 0;                     // BytesWaiting calls
  std::size_t emptyPolls = 0;                // ... that found nothing
  std::size_t waits = 0;                     // WaitReadable calls
  std::vector<std::uint32_t> wantedAtWaits;  // bytesWanted of each of them
  std::vector<std::size_t> readsAtWaits;     // `reads` when each of them came
  std::size_t reads = 0;                     // bytes read
  bool ScriptDone() const { return step_ == script_.size(); }
  std::size_t Unread() const { return rx_.size(); }
  std::optional<CommTimeouts> restored;
  // The port an open handed out that the owner declared an update's, if any.
  std::optional<PortHandle> declaredForUpdate;

  // SerialDriver
  PortHandle OpenPort(const char* portName, bool probe) override;
  void UseForUpdate(PortHandle port) override { declaredForUpdate = port; }
  bool PortWentAway(PortHandle port) override {
    return port == kHandle && CablePulled() && deviceGoesWithCable;
  }
  bool SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) override;
  int SetLineRate(PortHandle port, std::uint32_t rate) override;
  bool WriteByte(PortHandle port, std::uint8_t byte) override;
  bool BytesWaiting(PortHandle port, std::uint32_t& count) override;
  bool ReadByte(PortHandle port, std::uint8_t& byte) override;
  void RestoreTimeouts(PortHandle port, const CommTimeouts& saved) override;
  void ClosePort(PortHandle port) override;
  bool QueryLineSettings(PortHandle port) override;
  bool TryLineRate(PortHandle port, std::uint32_t rate) override;
  void WaitReadable(PortHandle port, std::chrono::milliseconds maxWait, const WakeSignal& wake,
                    std::uint32_t bytesWanted) override;

 private:
  struct Pending {
    std::uint8_t byte;
    std::uint64_t readableAt;
  };
  bool Usable(PortHandle port, const char* operation);
  void AdvanceScript();
  bool CablePulled() const { return pullCableAtWrite && writeCalls_ >= *pullCableAtWrite; }

  VirtualTime& time_;
  EventLog& log_;
  std::vector<Exchange> script_;
  std::size_t step_ = 0;
  std::size_t matched_ = 0;  // bytes of the current step's `expect` seen so far
  std::deque<Pending> rx_;
  bool open_ = false;
  std::size_t writeCalls_ = 0;
  std::size_t emptyPollsInARow_ = 0;  // without a wait in between: spinning
};

}  // namespace selkin::test
