#pragma once

#include <cstdint>
#include <span>

#include "fuzz/support/ReadBackCheck.h"
#include "fuzz/support/VirtualOwner.h"
#include "serial/SerialDriver.h"

namespace selkin::fuzz {

// A port whose other end says the given bytes, in order, whatever it is sent:
// every read is answered with the next one at once. Once they are all said the
// line stays silent, and a wait for more lets the read deadline pass on the
// owner's virtual clock. It keeps the record that the update's rules are
// checked against (StreamUpdate).
class RadioStreamLine final : public SerialDriver {
 public:
  static constexpr PortHandle kHandle = 5;

  RadioStreamLine(CallCounter& counter, VirtualOwner& owner, std::span<const std::uint8_t> image)
      : readBack(image), counter_(counter), owner_(owner) {}

  struct Record {
    unsigned opens = 0;
    unsigned closes = 0;
    unsigned misuses = 0;  // a call on a port that is not open, or a read with nothing waiting
    bool open = false;
    bool timeoutsRestored = false;
    std::uint64_t written = 0;
    std::uint64_t nonZeroWritten = 0;
    std::uint64_t consumed = 0;     // bytes of the stream read so far
    std::uint64_t lastWriteAt = 0;  // call number of the last write
    std::uint64_t lastLookAt = 0;   // ... of the last look for a byte
    std::uint64_t writtenAfterDeadline = 0;
    std::uint64_t writtenAfterBadReadBack = 0;  // after a block read back malformed or different
    std::uint64_t closedAt = 0;
    unsigned emptyPollsInARow = 0;
    unsigned mostEmptyPollsInARow = 0;
    bool stuck = false;     // a wait that no byte and no deadline could end
    bool ranAway = false;   // more port calls than callLimit
    bool spinning = false;  // more empty polls in a row than emptyPollLimit
    std::uint8_t lastRead = 0;
    std::uint8_t beforeLastRead = 0;
  };

  // A new update: the radio will say `said`.
  void Begin(std::span<const std::uint8_t> said) {
    said_ = said;
    record = Record{};
    readBack.Begin();
    writing_ = false;
  }
  // Called once when a wait could never end, or the engine runs away or spins;
  // the update harness cancels the engine then, so that it ends and is reported.
  void (*onStuck)(void* context) = nullptr;
  void* stuckContext = nullptr;
  std::uint64_t callLimit = ~std::uint64_t{0};
  unsigned emptyPollLimit = ~0u;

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
  void WaitReadable(PortHandle port, std::chrono::milliseconds maxWait, const WakeSignal& wake,
                    std::uint32_t bytesWanted) override;

  std::uint64_t Remaining() const { return said_.size() - record.consumed; }

  Record record;
  ReadBackCheck readBack;

 private:
  bool Usable(PortHandle port) {
    if (record.open && port == kHandle) return true;
    ++record.misuses;
    return false;
  }
  // A look for a byte: the engine has stopped writing for now.
  void Look() {
    record.lastLookAt = counter_.Next();
    if (record.lastLookAt > callLimit) RanAway();
    if (writing_) {
      writing_ = false;
      readBack.Turned();
    }
  }

  void RanAway() {
    if (record.ranAway) return;
    record.ranAway = true;
    if (onStuck) onStuck(stuckContext);
  }

  CallCounter& counter_;
  VirtualOwner& owner_;
  std::span<const std::uint8_t> said_;
  bool writing_ = false;
};

}  // namespace selkin::fuzz
