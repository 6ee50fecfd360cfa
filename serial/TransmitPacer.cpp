#include "serial/TransmitPacer.h"

#include <algorithm>

#include "serial/LineSleep.h"

namespace selkin {
namespace {

std::chrono::nanoseconds ByteTime(std::uint32_t rate) {
  return std::chrono::nanoseconds(10'000'000'000ull / rate);
}

}  // namespace

std::size_t TransmitPacer::FifoBytes(std::uint32_t rate) {
  const auto byTime = static_cast<std::size_t>(kFifoLineTime / ByteTime(rate));
  return std::clamp(byTime, kFifoBytes, kHoldCapacity - 1);
}

TransmitPacer::TransmitPacer(SerialDriver& inner)
    : TransmitPacer(inner, &Clock::now, &LineSleepUntil, LineSleepGranularity()) {}

PortHandle TransmitPacer::OpenPort(const char* portName, bool probe) {
  const PortHandle port = Inner().OpenPort(portName, probe);
  if (!probe && port != INVALID_HANDLE_VALUE) {
    rate_ = 0;  // unknown until the engine sets one
    holdLimit_ = kFifoBytes + 1;
    lineFree_ = Clock::time_point{};
    lastNow_ = Clock::time_point{};
    heldCount_ = 0;
    runFailed_ = false;
    allSent_ = false;
    answersEarly_ = false;
    pacedPort_.store(port);
  }
  return port;
}

int TransmitPacer::SetLineRate(PortHandle port, std::uint32_t rate) {
  if (!IsPaced(port)) return Inner().SetLineRate(port, rate);
  // A new rate applies to bytes not yet sent; the old ones go at the old rate.
  if (!HandOverAndWaitUntilSent(port)) return 0;
  const int taken = Inner().SetLineRate(port, rate);
  if (taken != 0) {
    rate_ = rate;
    byteTime_ = ByteTime(rate);
    const std::size_t fifo = FifoBytes(rate);
    fifoTime_ = byteTime_ * fifo;
    lowWaterTime_ = byteTime_ * kLowWaterBytes;
    holdLimit_ = fifo + 1;
  }
  return taken;
}

bool TransmitPacer::WriteByte(PortHandle port, std::uint8_t byte) {
  // Before a rate is set nothing is paced, so nothing need be held either.
  if (!IsPaced(port) || rate_ == 0) return Inner().WriteByte(port, byte);
  if (runFailed_) return false;
  held_[heldCount_++] = byte;
  const auto toGo = [&](Clock::time_point at) {
    return std::max(at, lineFree_) + byteTime_ * heldCount_ - at;
  };
  // Where sleeps are coarse, the line must not run dry while the worker sleeps.
  const auto ahead = std::max<std::chrono::nanoseconds>(fifoTime_, 2 * granularity_);
  // What is still to go only shrinks as time passes: when an earlier reading
  // of the clock already leaves at most that much, so does the present, and the
  // clock (dear on some virtual machines) is read about once per run rather
  // than once per byte.
  if (toGo(lastNow_) <= ahead) return heldCount_ < holdLimit_ || HandOver(port);
  // The test that used to follow each single write: more than that to go
  // means a pacing sleep, and the held bytes go to the port just before it.
  if (toGo(Now()) > ahead) {
    if (!HandOver(port)) return false;
    SleepUntil(lineFree_ - std::max<std::chrono::nanoseconds>(lowWaterTime_, granularity_));
  } else if (heldCount_ == holdLimit_) {
    return HandOver(port);
  }
  return true;
}

bool TransmitPacer::WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!WriteByte(port, bytes[i])) return false;
  }
  return true;
}

bool TransmitPacer::BytesWaiting(PortHandle port, std::uint32_t& count) {
  if (IsPaced(port) && !HandOverAndWaitUntilSent(port)) return false;
  return Inner().BytesWaiting(port, count);
}

bool TransmitPacer::ReadByte(PortHandle port, std::uint8_t& byte) {
  if (IsPaced(port) && !HandOver(port)) return false;
  return Inner().ReadByte(port, byte);
}

void TransmitPacer::WaitReadable(PortHandle port, std::chrono::milliseconds maxWait,
                                 const WakeSignal& wake, std::uint32_t bytesWanted) {
  if (!IsPaced(port)) return Inner().WaitReadable(port, maxWait, wake, bytesWanted);
  // A failed run is reported by the next BytesWaiting.
  HandOver(port);
  const bool commandOnTheLine = !allSent_ && rate_ != 0;
  if (commandOnTheLine && answersEarly_) {
    // The next look waits for the line anyway; the answer will be there by then.
    HandOverAndWaitUntilSent(port);
    answersEarly_ = AnswerWaiting(port);
    if (answersEarly_) return;
  }
  Inner().WaitReadable(port, maxWait, wake, bytesWanted);
  if (commandOnTheLine && lineFree_ - Now() > granularity_) answersEarly_ = AnswerWaiting(port);
}

bool TransmitPacer::AnswerWaiting(PortHandle port) {
  std::uint32_t count = 0;
  return Inner().BytesWaiting(port, count) && count > 0;
}

void TransmitPacer::RestoreTimeouts(PortHandle port, const CommTimeouts& saved) {
  if (IsPaced(port)) HandOver(port);
  Inner().RestoreTimeouts(port, saved);
}

void TransmitPacer::ClosePort(PortHandle port) {
  if (IsPaced(port)) {
    // Written is written: a byte the engine was told the port took still goes.
    HandOver(port);
    pacedPort_.store(INVALID_HANDLE_VALUE);
  }
  Inner().ClosePort(port);
}

bool TransmitPacer::HandOver(PortHandle port) {
  if (heldCount_ == 0 || runFailed_) return !runFailed_;
  const std::size_t count = heldCount_;
  heldCount_ = 0;
  if (!Inner().WriteBytes(port, held_.data(), count)) {
    runFailed_ = true;
    return false;
  }
  lineFree_ = std::max(Now(), lineFree_) + byteTime_ * count;
  allSent_ = false;
  return true;
}

bool TransmitPacer::HandOverAndWaitUntilSent(PortHandle port) {
  // The engine looks once per byte it reads; the clock need not be read then.
  if (heldCount_ == 0 && allSent_) return !runFailed_;
  if (!HandOver(port)) return false;
  // Where sleeps are coarse, a look that waited for the last few bytes would
  // sleep past them: their answer cannot come before they have left anyway.
  if (lineFree_ - Now() > granularity_) SleepUntil(lineFree_);
  allSent_ = true;
  return true;
}

TransmitPacer::Clock::time_point TransmitPacer::Now() {
  lastNow_ = now_();
  return lastNow_;
}

void TransmitPacer::SleepUntil(Clock::time_point until) {
  sleepUntil_(until);
  // A sleep returns no earlier than asked, less its granularity where it is coarse.
  lastNow_ = std::max(lastNow_, until - granularity_);
}

}  // namespace selkin
