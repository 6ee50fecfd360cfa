#include "fuzz/support/RadioStreamLine.h"

#include <algorithm>
#include <limits>

namespace selkin::fuzz {

PortHandle RadioStreamLine::OpenPort(const char*, bool probe) {
  counter_.Next();
  ++record.opens;
  if (record.open || probe) {
    ++record.misuses;
    return INVALID_HANDLE_VALUE;
  }
  record.open = true;
  return kHandle;
}

bool RadioStreamLine::SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) {
  counter_.Next();
  savedOk = false;
  if (!Usable(port)) return false;
  saved = CommTimeouts{100, 1, 0, 0, 0};
  savedOk = true;
  return true;
}

int RadioStreamLine::SetLineRate(PortHandle port, std::uint32_t) {
  counter_.Next();
  return Usable(port) ? 1 : 0;
}

bool RadioStreamLine::WriteByte(PortHandle port, std::uint8_t byte) {
  record.lastWriteAt = counter_.Next();
  if (record.lastWriteAt > callLimit) RanAway();
  if (!Usable(port)) return false;
  writing_ = true;
  ++record.written;
  if (byte != 0) ++record.nonZeroWritten;
  if (owner_.record.deadlinesPassed > 0) ++record.writtenAfterDeadline;
  const ReadBackCheck::Verdict verdict = readBack.LastVerdict();
  if (verdict == ReadBackCheck::Verdict::kDiffers ||
      verdict == ReadBackCheck::Verdict::kMalformed) {
    ++record.writtenAfterBadReadBack;
  }
  readBack.Wrote(byte);
  return true;
}

bool RadioStreamLine::BytesWaiting(PortHandle port, std::uint32_t& count) {
  Look();
  if (!Usable(port)) return false;
  const std::uint64_t remaining = Remaining();
  count = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(remaining, std::numeric_limits<std::uint32_t>::max()));
  if (remaining == 0) {
    record.mostEmptyPollsInARow = std::max(record.mostEmptyPollsInARow, ++record.emptyPollsInARow);
    if (record.emptyPollsInARow > emptyPollLimit && !record.spinning) {
      record.spinning = true;
      if (onStuck) onStuck(stuckContext);
    }
  }
  return true;
}

bool RadioStreamLine::ReadByte(PortHandle port, std::uint8_t& byte) {
  Look();
  if (!Usable(port)) return false;
  if (Remaining() == 0) {
    ++record.misuses;
    return false;
  }
  byte = said_[record.consumed++];
  record.beforeLastRead = record.lastRead;
  record.lastRead = byte;
  record.emptyPollsInARow = 0;
  readBack.Read(byte);
  return true;
}

void RadioStreamLine::RestoreTimeouts(PortHandle port, const CommTimeouts&) {
  counter_.Next();
  if (Usable(port)) record.timeoutsRestored = true;
}

void RadioStreamLine::ClosePort(PortHandle port) {
  record.closedAt = counter_.Next();
  ++record.closes;
  if (!Usable(port)) return;
  record.open = false;
}

bool RadioStreamLine::QueryLineSettings(PortHandle) {
  counter_.Next();
  ++record.misuses;  // discovery's call; an update never makes it
  return false;
}

bool RadioStreamLine::TryLineRate(PortHandle, std::uint32_t) {
  counter_.Next();
  ++record.misuses;
  return false;
}

void RadioStreamLine::WaitReadable(PortHandle port, std::chrono::milliseconds,
                                   const WakeSignal& wake, std::uint32_t) {
  Look();
  if (!Usable(port)) return;
  record.emptyPollsInARow = 0;
  if (Remaining() > 0) return;
  // As a real port: a raised signal (a deadline that already passed) ends the
  // wait at once. Only reached once the stream has run out, so the system call
  // costs nothing on the common path.
  if (wake.Wait(std::chrono::nanoseconds::zero())) return;
  // Nothing more will come: the only thing left to happen is the deadline.
  if (owner_.PassReadDeadline()) return;
  record.stuck = true;
  if (onStuck) onStuck(stuckContext);
}

}  // namespace selkin::fuzz
