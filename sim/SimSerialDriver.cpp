#include "sim/SimSerialDriver.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include "serial/PortTables.h"

namespace selkin::sim {
namespace {

bool IsRefused(const std::vector<std::uint32_t>& refused, std::uint32_t rate) {
  return std::find(refused.begin(), refused.end(), rate) != refused.end();
}

}  // namespace

// The parameter is copied before it is moved into the model, and the timeouts come from the copy,
// so options_ must stay declared ahead of radio_ and timeouts_.
SimSerialDriver::SimSerialDriver(RadioOptions options, std::string portName)
    : options_(options),
      portName_(std::move(portName)),
      radio_(std::move(options)),
      timeouts_(options_.port.timeouts) {}

bool SimSerialDriver::Usable(PortHandle port, bool forTraffic) {
  // The first test matters while the port is closed: openHandle_ is then INVALID_HANDLE_VALUE too
  // and would match an invalid handle.
  if (port == INVALID_HANDLE_VALUE || port != openHandle_ || (forTraffic && openIsProbe_)) {
    ++misusedCalls_;
    return false;
  }
  return true;
}

PortHandle SimSerialDriver::OpenPort(const char* portName, bool probe) {
  std::lock_guard lock(mutex_);
  if (portName == nullptr || portName_ != portName) return INVALID_HANDLE_VALUE;
  if (openHandle_ != INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;  // exclusive
  openHandle_ = nextHandle_++;
  openIsProbe_ = probe;
  ++openCount_;
  if (!probe) {
    ++updateOpenCount_;
    // A new update meets the radio at the start of boot mode.
    radio_.BeginSession();
    received_.clear();
    settled_ = 0;
    toRadioFree_ = fromRadioFree_ = Clock::time_point{};
    adapter_.Start(Clock::now());
  }
  return openHandle_;
}

// `savedOk` is separate from the result because clearing can fail after the read succeeded;
// `saved` is then valid although the call returns false.
bool SimSerialDriver::SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) {
  std::lock_guard lock(mutex_);
  savedOk = false;
  if (!Usable(port, false) || radio_.CablePulled() || options_.port.failTimeoutRead) return false;
  saved = timeouts_;
  savedOk = true;
  if (options_.port.failTimeoutClear) return false;
  timeouts_ = CommTimeouts{};
  return true;
}

void SimSerialDriver::SettleArrived(Clock::time_point now) {
  // Release times only grow along the queue, so the settled part is a prefix
  // and each byte is looked at once, not on every poll.
  while (settled_ < received_.size() && received_[settled_].releaseAt <= now) {
    Pending& p = received_[settled_++];
    // The rate at arrival decides. A byte sent at 9600 that arrived before a switch to 4800 still
    // reads correctly, while one that arrives after it is garbled.
    if (!p.heard) p.heard = p.rate == lineRate_ ? p.byte : Garbled(p.byte);
  }
}

int SimSerialDriver::SetLineRate(PortHandle port, std::uint32_t rate) {
  std::lock_guard lock(mutex_);
  if (!Usable(port, false) || radio_.CablePulled()) return 0;
  if (FindRate(rate) < 0 || IsRefused(options_.port.refusedRates, rate)) return 0;
  // Bytes already in the receive buffer were taken at the old rate.
  SettleArrived(Clock::now());
  lineRate_ = rate;
  return 1;
}

void SimSerialDriver::Schedule(Clock::time_point arrival) {
  for (const OutByte& out : radio_.TakeOutput()) {
    // The radio sends once it has answered and its line is free; the byte is
    // at the adapter when its last bit is, and reaches the PC when the
    // adapter passes it on.
    Clock::time_point atAdapter = std::max(arrival + out.delayBefore, fromRadioFree_);
    if (options_.pace) atAdapter += ByteTime(out.rate);
    fromRadioFree_ = atAdapter;
    const AdapterLatencyTimer::Release release = adapter_.Arrive(atAdapter);
    // Bytes held for a time-out go now with the packet this one filled; they
    // have not arrived yet, so they are past the settled part.
    for (std::size_t i = received_.size() - std::min(release.earlierAlso, received_.size());
         i < received_.size(); ++i) {
      received_[i].releaseAt = release.at;
    }
    received_.push_back({out.byte, out.rate, release.at, std::nullopt});
  }
}

bool SimSerialDriver::WriteByte(PortHandle port, std::uint8_t byte) {
  Clock::time_point arrival;
  std::uint32_t rate;
  {
    std::lock_guard lock(mutex_);
    if (!Usable(port, true) || radio_.CablePulled()) return false;
    rate = lineRate_;
    arrival = Clock::now();
    if (options_.pace) {
      // A byte starts once the previous one has left the wire, even if the caller writes sooner.
      arrival = std::max(arrival, toRadioFree_) + ByteTime(rate);
      toRadioFree_ = arrival;
    }
  }
  // With pacing the byte is on the wire until `arrival`; the write returns once
  // it has gone, as a port without a deep queue would.
  if (options_.pace) std::this_thread::sleep_until(arrival);

  std::lock_guard lock(mutex_);
  // The lock was free during the sleep, so the port may have been closed meanwhile. The byte still
  // counts at the rate read before the sleep, the one it was sent at.
  if (!Usable(port, true)) return false;
  radio_.Receive(byte, rate);
  // The byte just received may be the one at which the cable comes out; its write fails and no
  // reply is queued.
  if (radio_.CablePulled()) return false;
  Schedule(arrival);
  return true;
}

bool SimSerialDriver::BytesWaiting(PortHandle port, std::uint32_t& count) {
  std::lock_guard lock(mutex_);
  if (!Usable(port, true) || radio_.CablePulled()) return false;
  SettleArrived(Clock::now());
  // Counts bytes that have arrived, not those still on their way in the queue.
  count = static_cast<std::uint32_t>(settled_);
  return true;
}

bool SimSerialDriver::ReadByte(PortHandle port, std::uint8_t& byte) {
  std::lock_guard lock(mutex_);
  if (!Usable(port, true) || radio_.CablePulled()) return false;
  if (received_.empty() || received_.front().releaseAt > Clock::now()) return false;
  const Pending& p = received_.front();
  // A byte read without an earlier settling has no `heard` value yet, so the current rate decides.
  byte = p.heard.value_or(p.rate == lineRate_ ? p.byte : Garbled(p.byte));
  received_.pop_front();
  // When the front byte was not settled the count is already 0 and must not wrap.
  if (settled_ > 0) --settled_;
  return true;
}

void SimSerialDriver::RestoreTimeouts(PortHandle port, const CommTimeouts& saved) {
  std::lock_guard lock(mutex_);
  if (!Usable(port, false) || radio_.CablePulled()) return;
  timeouts_ = saved;
}

// Works after the cable was pulled as well, so the port can be opened again. The line rate and
// timeouts stay as they were left.
void SimSerialDriver::ClosePort(PortHandle port) {
  std::lock_guard lock(mutex_);
  if (!Usable(port, false)) return;
  openHandle_ = INVALID_HANDLE_VALUE;
  openIsProbe_ = false;
  received_.clear();
  settled_ = 0;
}

bool SimSerialDriver::QueryLineSettings(PortHandle port) {
  std::lock_guard lock(mutex_);
  return Usable(port, false) && !radio_.CablePulled();
}

// Like SetLineRate, it really changes the rate, and it accepts a probe handle.
bool SimSerialDriver::TryLineRate(PortHandle port, std::uint32_t rate) {
  std::lock_guard lock(mutex_);
  if (!Usable(port, false) || radio_.CablePulled()) return false;
  if (FindRate(rate) < 0 || IsRefused(options_.port.refusedRates, rate)) return false;
  SettleArrived(Clock::now());
  lineRate_ = rate;
  return true;
}

bool SimSerialDriver::IsRealSerialPort(PortHandle port) {
  std::lock_guard lock(mutex_);
  // A handle that is not the open one leads nowhere known: it counts as real.
  if (!Usable(port, false)) return true;
  return options_.port.realLine;
}

void SimSerialDriver::WaitReadable(PortHandle port, std::chrono::milliseconds maxWait,
                                   const WakeSignal& wake, std::uint32_t /*bytesWanted*/) {
  const auto now = Clock::now();
  // A negative `maxWait` counts as zero.
  auto until = now + std::max(maxWait, std::chrono::milliseconds(0));
  {
    std::lock_guard lock(mutex_);
    // Nothing will ever arrive; the caller's next call reports the failure.
    if (!Usable(port, true) || radio_.CablePulled()) return;
    if (!received_.empty()) {
      if (received_.front().releaseAt <= now) return;
      // With a limit of 100 ms and the front byte due in 16 ms, the wait lasts 16 ms. The front is
      // enough to look at, as later entries are not due earlier.
      until = std::min(until, received_.front().releaseAt);
    }
  }
  // A timeout or an interruption both just return: the caller polls again.
  wake.Wait(std::chrono::duration_cast<std::chrono::nanoseconds>(until - now));
}

std::vector<Violation> SimSerialDriver::Violations() const {
  std::lock_guard lock(mutex_);
  return radio_.Violations();
}

std::uint64_t SimSerialDriver::BytesAfterFailure() const {
  std::lock_guard lock(mutex_);
  return radio_.BytesAfterFailure();
}

Stage SimSerialDriver::CurrentStage() const {
  std::lock_guard lock(mutex_);
  return radio_.CurrentStage();
}

bool SimSerialDriver::IsOpen() const {
  std::lock_guard lock(mutex_);
  return openHandle_ != INVALID_HANDLE_VALUE;
}

std::uint32_t SimSerialDriver::LineRate() const {
  std::lock_guard lock(mutex_);
  return lineRate_;
}

CommTimeouts SimSerialDriver::CurrentTimeouts() const {
  std::lock_guard lock(mutex_);
  return timeouts_;
}

std::uint32_t SimSerialDriver::UpdateOpenCount() const {
  std::lock_guard lock(mutex_);
  return updateOpenCount_;
}

std::uint32_t SimSerialDriver::OpenCount() const {
  std::lock_guard lock(mutex_);
  return openCount_;
}

std::uint32_t SimSerialDriver::MisusedCalls() const {
  std::lock_guard lock(mutex_);
  return misusedCalls_;
}

}  // namespace selkin::sim
