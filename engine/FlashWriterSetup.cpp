// Device set-up: programming unit, device, working rate, the two target-side
// programs and the status checks shared with both passes.

#include "engine/FlashWriter.h"

#include <cstring>

#include "engine/BootFraming.h"
#include "serial/PortTables.h"

namespace selkin {

namespace {

constexpr std::uint32_t kUnitReplySize = 5;

}  // namespace

int CFlashWriter::SendCommandByte(std::uint8_t command, std::uint32_t replyCapacity,
                                  std::uint32_t* count, std::uint8_t* reply) {
  const int result = Send(1, &command);
  if (result != 0) return result;
  return ReadReply(replyCapacity, count, reply);
}

int CFlashWriter::PrepareDevice() {
  int result = InquireUnit();
  if (result == 0) result = SelectDevice();
  if (result == 0) result = SelectRate();
  if (result == 0) result = EnterProgramming();
  if (result == 0) result = UploadTransitionProgram();
  return result;
}

int CFlashWriter::PrepareProgramming() {
  int result = CheckStatus(3);
  if (result == 0) result = SelectUserArea();
  if (result == 0) result = UploadSelectionProgram();
  return result;
}

int CFlashWriter::InquireUnit() {
  std::uint8_t reply[kUnitReplySize] = {};
  std::uint32_t count = 0;
  const int result = SendCommandByte(CMD_UNIT_INQUIRY, sizeof reply, &count, reply);
  if (result != 0) return result;
  if (count != kUnitReplySize || reply[0] != REPLY_UNIT || reply[1] != 0x02 ||
      reply[4] != FrameChecksum({reply, 4})) {
    return ERR_COMM;
  }
  m_nBlockSize.store(GetBe16(reply + 2));
  return 0;
}

int CFlashWriter::SelectDevice() {
  return SendFrameAwaitingAck(DeviceSelectFrame());
}

int CFlashWriter::SelectRate() {
  int result = ERR_COMM;
  std::uint32_t chosen = 0;
  if (std::strcmp(m_szRateName, kAutoRateName) == 0) {
    // Highest rate the port took first; the radio's 0x24 means "try a lower one".
    for (const RateEntry& row : g_rateTable) {
      if ((row.flag & m_dwRateMask) == 0) continue;
      result = RequestRate(row.rate);
      chosen = row.rate;
      if (result != RADIO_RATE_REJECTED) break;
    }
  } else {
    const int row = FindRateName(m_szRateName);  // Start admits only the table's names
    if (row < 0) return ERR_COMM;
    chosen = g_rateTable[row].rate;
    result = RequestRate(chosen);
  }
  if (result != 0) return result;
  // The radio answered at the old rate and now listens at the new one.
  if (m_driver.SetLineRate(m_hPort, chosen) == 0) return ERR_COMM;
  return ConfirmRate();
}

int CFlashWriter::RequestRate(std::uint32_t rate) {
  return SendFrameAwaitingAck(NewRateFrame(rate));
}

int CFlashWriter::ConfirmRate() {
  return SendExpectingAck(REPLY_ACK);
}

int CFlashWriter::EnterProgramming() {
  return SendExpectingAck(CMD_ENTER_PROGRAMMING);
}

int CFlashWriter::SelectUserArea() {
  return SendExpectingAck(CMD_SELECT_USER_AREA);
}

int CFlashWriter::SendExpectingAck(std::uint8_t command) {
  // Room for one byte only: anything but the acknowledge fails after its first byte.
  std::uint8_t reply[1] = {};
  std::uint32_t count = 0;
  const int result = SendCommandByte(command, sizeof reply, &count, reply);
  if (result != 0) return result;
  return reply[0] == REPLY_ACK ? 0 : ERR_COMM;
}

int CFlashWriter::SendFrameAwaitingAck(std::span<const std::uint8_t> frame) {
  const int result = Send(static_cast<std::uint32_t>(frame.size()), frame.data());
  if (result != 0) return result;
  return AwaitAckOrError(frame[0]);
}

int CFlashWriter::AwaitAckOrError(std::uint8_t command) {
  std::uint8_t reply[2] = {};
  std::uint32_t count = 0;
  const int result = ReadReply(sizeof reply, &count, reply);
  if (result != 0) return result;
  return AckOrErrorResult(command, reply);
}

int CFlashWriter::UploadProgram(std::span<const std::uint8_t> program, std::uint8_t command) {
  const auto size = static_cast<std::uint32_t>(program.size());
  const auto length = UploadLengthField(size);
  // The checksum covers the length bytes too.
  const std::uint8_t sum = FrameChecksum(program, ByteSum(length));

  int result = Send(length.size(), length.data());
  if (result == 0) result = Send(size, program.data());
  if (result == 0) result = Send(1, &sum);
  if (result != 0) return result;
  return AwaitAckOrError(command);
}

// Each upload is answered by the error reply of the command that announced it.
int CFlashWriter::UploadTransitionProgram() {
  return UploadProgram(m_images.transition, CMD_ENTER_PROGRAMMING);
}

int CFlashWriter::UploadSelectionProgram() {
  return UploadProgram(m_images.selection, CMD_SELECT_USER_AREA);
}

int CFlashWriter::CheckStatus(std::uint8_t expected) {
  std::uint8_t reply[kStatusReplySize] = {};
  std::uint32_t count = 0;
  const int result = SendCommandByte(CMD_STATUS_INQUIRY, sizeof reply, &count, reply);
  if (result != 0) return result;
  const auto wanted = StatusReply(expected);
  // No byte of a status reply is ever passed on as a result.
  if (count != kStatusReplySize || std::memcmp(reply, wanted.data(), wanted.size()) != 0) {
    return ERR_COMM;
  }
  return 0;
}

}  // namespace selkin
