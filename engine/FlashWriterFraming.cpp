// Framing: every byte exchanged with the radio goes through these operations,
// one byte per port call.

#include "engine/FlashWriter.h"

#include "engine/BootFraming.h"

namespace selkin {

namespace {

constexpr std::uint32_t kReplyByteSeconds = 1;
constexpr std::uint32_t kDataReplyHeadSeconds = 2;
constexpr std::uint32_t kDataReplyLengthSeconds = 3;
constexpr std::uint32_t kDataReplyBodySeconds = 10;

}  // namespace

int CFlashWriter::Send(std::uint32_t count, const std::uint8_t* bytes) {
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!m_driver.WriteByte(m_hPort, bytes[i]))
      return Fail(ERR_COMM, PortFailure(FailureCause::kWriteFailed));
    // The byte is on its way; a cancel still means it is not counted.
    if (m_bCancel.load() == 1) return Fail(ERR_CANCELLED, FailureCause::kCancelled);
    m_nProgressPos.fetch_add(1);
  }
  return 0;
}

int CFlashWriter::Receive(std::uint32_t count, std::uint32_t seconds, std::uint8_t* buffer,
                          std::uint32_t restOfReply) {
  // The owner's thread measures the deadline and raises m_bTimeout when it passes.
  // Only this read's own deadline may fail it: a tick of an earlier read's timer
  // can land after that read ended, but never after its KillTimer returned, so
  // what it left is cleared here, with the wake-up it raised. A cancel's wake-up
  // is raised again so that the first wait below still ends at once.
  m_bTimeout.store(0);
  m_wake.Clear();
  if (m_bCancel.load() == 1) m_wake.Notify();
  m_hWndNotify->SetTimer(TIMER_READ, seconds * 1000);
  // The first look at the port waits until the command has left the line, and
  // its answer cannot come before: waiting for the answer's first byte before
  // that look lets one wake-up serve for both. (A driver returns at once when
  // bytes are already waiting.)
  if (count > 0) m_driver.WaitReadable(m_hPort, kReadableWaitBound, m_wake, count + restOfReply);
  int result = 0;
  std::uint32_t stored = 0;
  while (stored < count) {
    std::uint32_t waiting = 0;
    if (!m_driver.BytesWaiting(m_hPort, waiting)) {
      result = Fail(ERR_COMM, PortFailure(FailureCause::kReadFailed));
      break;
    }
    if (waiting > 0) {
      if (!m_driver.ReadByte(m_hPort, buffer[stored])) {
        result = Fail(ERR_COMM, PortFailure(FailureCause::kReadFailed));
        break;
      }
      ++stored;
    } else {
      // Sleep until a byte may be there, or a cancel or the deadline wakes us.
      // Told how many are still to come, the driver may sleep on until most of
      // them are there, so a long reply costs a few wake-ups, not one per byte.
      m_driver.WaitReadable(m_hPort, kReadableWaitBound, m_wake, count - stored + restOfReply);
    }
    // Cancel before timeout, after every poll, also after the last byte.
    if (m_bCancel.load() == 1) {
      result = Fail(ERR_CANCELLED, FailureCause::kCancelled);
      break;
    }
    if (m_bTimeout.load() == 1) {
      result =
          Fail(ERR_TIMEOUT, FailureCause::kNoAnswer, count, stored + CameUnread(count - stored));
      break;
    }
  }
  m_hWndNotify->KillTimer(TIMER_READ);
  return result;
}

std::uint32_t CFlashWriter::CameUnread(std::uint32_t missing) {
  // The read has failed already; this only tells how much of it had come. A
  // program held up (stopped, or starved of the processor) finds the deadline
  // passed with the answer waiting, and reading one byte per poll it may see
  // the flag before the rest: the port is asked, never read, so what came
  // stays in its queue as after any failure.
  std::uint32_t waiting = 0;
  if (missing == 0 || !m_driver.BytesWaiting(m_hPort, waiting)) return 0;
  return waiting < missing ? waiting : missing;
}

int CFlashWriter::Expect(std::uint8_t value, std::uint32_t seconds) {
  std::uint8_t byte = 0;
  const int result = Receive(1, seconds, &byte);
  if (result != 0) return result;
  return byte == value ? 0 : Fail(ERR_COMM, FailureCause::kWrongByte, value, byte);
}

int CFlashWriter::ReadReply(std::uint32_t capacity, std::uint32_t* count, std::uint8_t* buffer) {
  if (capacity == 0 || count == nullptr || buffer == nullptr) {
    return Fail(ERR_COMM, FailureCause::kNoBuffer);
  }
  *count = 0;
  int result = Receive(1, kReplyByteSeconds, buffer);
  if (result != 0) return result;
  *count = 1;
  if (buffer[0] == REPLY_ACK) return 0;
  if (capacity < 2) return Fail(ERR_COMM, FailureCause::kBadReply, REPLY_ACK, buffer[0]);

  result = Receive(1, kReplyByteSeconds, buffer + 1);
  if (result != 0) return CountEarlierReplyBytes(result, *count);
  *count = 2;
  if ((buffer[0] & REPLY_ERROR_BIT) != 0) return 0;  // error reply: code and its byte

  // A short data reply: n data bytes and the checksum follow.
  const std::uint32_t n = buffer[1];
  if (capacity < n + 3) {
    // The rest stays unread.
    return Fail(ERR_COMM, FailureCause::kReplyTooLong, capacity > 3 ? capacity - 3 : 0, n);
  }
  result = Receive(n + 1, n + 1, buffer + 2);
  if (result != 0) return CountEarlierReplyBytes(result, *count);
  *count = n + 3;
  return 0;
}

int CFlashWriter::ReadDataReply(std::uint32_t capacity, std::uint32_t* count,
                                std::uint8_t* buffer) {
  if (capacity < 2 || count == nullptr || buffer == nullptr) {
    return Fail(ERR_COMM, FailureCause::kNoBuffer);
  }
  *count = 0;
  // The caller sizes the buffer for the reply it asked for; its pieces are
  // read one by one, but the driver may wait for the whole of it at once (an
  // error reply, shorter, then waits that long before it is read).
  int result = Receive(2, kDataReplyHeadSeconds, buffer, capacity - 2);
  if (result != 0) return result;
  *count = 2;
  if ((buffer[0] & REPLY_ERROR_BIT) != 0) return 0;
  if (capacity < 5) return Fail(ERR_COMM, FailureCause::kNoBuffer);

  result = Receive(3, kDataReplyLengthSeconds, buffer + 2, capacity - 5);
  if (result != 0) return CountEarlierReplyBytes(result, *count);
  *count = 5;
  // The length comes from the radio: widen before adding so that no value of it
  // can wrap around and pass the capacity test.
  const std::uint32_t length = GetBe32(buffer + 1);
  if (std::uint64_t{length} + 6 > capacity) {
    // The rest stays unread.
    return Fail(ERR_COMM, FailureCause::kReplyTooLong, capacity > 6 ? capacity - 6 : 0, length);
  }

  result = Receive(length + 1, kDataReplyBodySeconds, buffer + 5);
  if (result != 0) return CountEarlierReplyBytes(result, *count);
  *count = length + 6;
  return 0;
}

int CFlashWriter::CountEarlierReplyBytes(int result, std::uint32_t earlier) {
  // Receive has just recorded the failure; a deadline that passed names the
  // whole reply so far, not only the piece it was reading.
  if (m_failure.cause == FailureCause::kNoAnswer) {
    m_failure.expected = m_failure.expected.value_or(0) + earlier;
    m_failure.got = m_failure.got.value_or(0) + earlier;
  }
  return result;
}

void CFlashWriter::BootChecksum(const std::uint8_t* bytes, std::uint32_t count,
                                std::uint8_t& accumulator) {
  accumulator = FrameChecksum({bytes, count}, accumulator);
}

}  // namespace selkin
