/*
 * Holds a scripted conversation with the engine: written bytes are matched against the current
 * step, and a completed step queues its reply in rx_ with the time each byte becomes readable.
 * Polls and reads see only what is due on the virtual clock, which WaitReadable moves forward.
 * Mismatches and calls out of order are collected in deviations instead of throwing, so the engine
 * runs on and the test judges afterwards.
 */
#include "FakeSerialDriver.h"

#include <cstdio>
#include <string>

namespace selkin::test {

namespace {

std::string Hex(std::uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

}  // namespace

void FakeSerialDriver::Script(std::vector<Exchange> steps) {
  // Steps go behind those already there. Advancing at once delivers the reply of a leading step
  // that expects no write.
  for (Exchange& e : steps) script_.push_back(std::move(e));
  AdvanceScript();
}

// Deviations, the open state and writeCalls_ carry over, so pullCableAtWrite keeps counting writes
// across a restart.
void FakeSerialDriver::Restart(std::vector<Exchange> steps) {
  script_.clear();
  step_ = 0;
  matched_ = 0;
  rx_.clear();
  written.clear();
  writeRates.clear();
  Script(std::move(steps));
}

void FakeSerialDriver::Preload(const Bytes& bytes) {
  for (std::uint8_t b : bytes) rx_.push_back({b, time_.Now()});
}

// Delivers the replies of steps that expect nothing more to be written.
void FakeSerialDriver::AdvanceScript() {
  // On return either the script is over or the current step still lacks a byte, which is what lets
  // WriteByte index expect[matched_]. Steps with an empty expect fall through in the same call: if
  // {3C} answered by {3C} is followed by {} answered by {AA}, one write queues both replies.
  while (step_ < script_.size() && matched_ == script_[step_].expect.size()) {
    const Exchange& e = script_[step_];
    for (std::uint8_t b : e.reply) rx_.push_back({b, time_.Now() + e.delayMs});
    ++step_;
    matched_ = 0;
  }
}

bool FakeSerialDriver::Usable(PortHandle port, const char* operation) {
  if (!open_ || port != kHandle) {
    deviations.push_back(std::string(operation) + " on a port that is not open");
    return false;
  }
  return true;
}

PortHandle FakeSerialDriver::OpenPort(const char* portName, bool probe) {
  if (onOpen) onOpen();
  log_.Add(std::string("OpenPort ") + portName + (probe ? " probe" : ""));
  if (open_) deviations.push_back("OpenPort while open");
  if (refuseOpen) return INVALID_HANDLE_VALUE;
  open_ = true;
  return kHandle;
}

bool FakeSerialDriver::SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) {
  log_.Add("SaveAndClearTimeouts");
  savedOk = false;
  if (!Usable(port, "SaveAndClearTimeouts") || refuseTimeoutRead) return false;
  saved = portTimeouts;
  // Set before the clear is tried, so a refused clear returns false with savedOk true: the caller
  // can tell that saved holds the port's values. A refused read leaves saved untouched.
  savedOk = true;
  if (refuseTimeoutClear) return false;
  portTimeouts = CommTimeouts{};
  return true;
}

int FakeSerialDriver::SetLineRate(PortHandle port, std::uint32_t rate) {
  log_.Add("SetLineRate " + std::to_string(rate));
  if (!Usable(port, "SetLineRate") || CablePulled() || refusedRates.count(rate) != 0) return 0;
  lineRate = rate;
  return 1;
}

bool FakeSerialDriver::WriteByte(PortHandle port, std::uint8_t byte) {
  if (!Usable(port, "WriteByte")) return false;
  // With pullCableAtWrite at 2, writes 0 and 1 succeed and bring the count to 2; from then on
  // polls and reads fail as well as the third write.
  if (CablePulled()) {
    ++writeCalls_;
    return false;
  }
  ++writeCalls_;
  written.push_back(byte);
  writeRates.push_back(lineRate);
  if (step_ >= script_.size()) {
    deviations.push_back("unscripted write of " + Hex(byte) + " at byte " +
                         std::to_string(written.size() - 1));
    return true;
  }
  const Exchange& e = script_[step_];
  if (e.expect[matched_] != byte) {
    deviations.push_back("wrote " + Hex(byte) + " where " + Hex(e.expect[matched_]) +
                         " was due, step " + std::to_string(step_) + " byte " +
                         std::to_string(matched_));
    // This leaves step_ at the end of the script, so later writes count as unscripted and
    // ScriptDone turns true. A test must therefore look at deviations too.
    script_.resize(step_);  // the radio is lost from here on: it stays silent
    return true;
  }
  ++matched_;
  AdvanceScript();
  return true;
}

bool FakeSerialDriver::BytesWaiting(PortHandle port, std::uint32_t& count) {
  if (!Usable(port, "BytesWaiting") || CablePulled()) return false;
  ++polls;
  count = 0;
  // Counting stops at a few: the engine only asks whether anything is there, and
  // a full count of a long reply on every poll would make the fake quadratic.
  const std::uint64_t now = time_.Now();
  // The queue is in delivery order, and a front byte that is not due yet hides those behind it,
  // just as in ReadByte.
  for (const Pending& p : rx_) {
    if (p.readableAt > now || count == 16) break;
    ++count;
  }
  if (count == 0) {
    ++emptyPolls;
    // On virtual time nothing can arrive without a wait: an engine that polls on
    // and on would hang the test, so it is stopped and reported instead.
    if (++emptyPollsInARow_ == 1000) {
      // Reported once per streak: the count runs on past 1000 until a byte is found or a wait
      // resets it.
      deviations.push_back("polling without waiting");
      if (onStuck) onStuck();
    }
  } else {
    emptyPollsInARow_ = 0;
  }
  return true;
}

bool FakeSerialDriver::ReadByte(PortHandle port, std::uint8_t& byte) {
  if (!Usable(port, "ReadByte") || CablePulled()) return false;
  if (rx_.empty() || rx_.front().readableAt > time_.Now()) {
    deviations.push_back("ReadByte with nothing waiting");
    return false;
  }
  byte = rx_.front().byte;
  rx_.pop_front();
  // The byte is already off the queue here, and the first index passed is 0.
  if (onRead) onRead(reads);
  ++reads;
  return true;
}

void FakeSerialDriver::RestoreTimeouts(PortHandle port, const CommTimeouts& saved) {
  log_.Add("RestoreTimeouts");
  if (!Usable(port, "RestoreTimeouts")) return;
  restored = saved;
  portTimeouts = saved;
}

void FakeSerialDriver::ClosePort(PortHandle port) {
  log_.Add("ClosePort");
  if (!Usable(port, "ClosePort")) return;
  open_ = false;
}

bool FakeSerialDriver::QueryLineSettings(PortHandle) {
  deviations.push_back("QueryLineSettings called by the engine");
  return false;
}

bool FakeSerialDriver::TryLineRate(PortHandle, std::uint32_t) {
  deviations.push_back("TryLineRate called by the engine");
  return false;
}

void FakeSerialDriver::WaitReadable(PortHandle port, std::chrono::milliseconds maxWait,
                                    const WakeSignal& wake, std::uint32_t bytesWanted) {
  if (!Usable(port, "WaitReadable")) return;
  ++waits;
  wantedAtWaits.push_back(bytesWanted);
  readsAtWaits.push_back(reads);
  emptyPollsInARow_ = 0;
  // As a real port does: no wait while a byte is there or the signal is raised.
  if (!rx_.empty() && rx_.front().readableAt <= time_.Now()) return;
  if (realTime) {
    wake.Wait(maxWait);
    return;
  }
  // A zero wait only samples the signal. Beyond this point time jumps to whatever comes next, and
  // maxWait plays no part.
  if (wake.Wait(std::chrono::nanoseconds::zero())) return;
  std::optional<std::uint64_t> nextByte;
  // The front byte is not due yet, or the check above would have returned. With an empty queue
  // nextByte stays unset, and only the clock itself can supply something to advance to.
  if (!rx_.empty()) nextByte = rx_.front().readableAt;
  if (!time_.AdvanceToNext(nextByte)) {
    deviations.push_back("wait that nothing could ever end");
    if (onStuck) onStuck();
  }
}

}  // namespace selkin::test
