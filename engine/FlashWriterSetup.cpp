// Device set-up: programming unit, device, working rate, the two target-side
// programs and the status checks shared with both passes.

#include "engine/FlashWriter.h"

#include <cstring>

#include "engine/BootFraming.h"
#include "engine/ProtocolConstants.h"
#include "serial/PortTables.h"

namespace selkin {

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
  At(UpdateStep::kUnitInquiry);
  std::uint8_t reply[kUnitReplySize] = {};
  std::uint32_t count = 0;
  const int result = SendCommandByte(CMD_UNIT_INQUIRY, sizeof reply, &count, reply);
  if (result != 0) return result;
  // An acknowledge or an error reply is not the unit reply either; its code is
  // not passed on.
  if (reply[0] != REPLY_UNIT) return Fail(ERR_COMM, FailureCause::kBadReply, REPLY_UNIT, reply[0]);
  if (count != kUnitReplySize) {
    return Fail(ERR_COMM, FailureCause::kBadLength, kUnitReplySize - 3, reply[1]);
  }
  const std::uint8_t sum = FrameChecksum({reply, 4});
  if (reply[4] != sum) return Fail(ERR_COMM, FailureCause::kBadChecksum, sum, reply[4]);
  m_nBlockSize.store(GetBe16(reply + 2));
  return 0;
}

int CFlashWriter::SelectDevice() {
  At(UpdateStep::kDeviceSelect);
  return SendFrameAwaitingAck(DeviceSelectFrame());
}

int CFlashWriter::SelectRate() {
  At(UpdateStep::kRateSelect);
  std::uint32_t chosen = 0;  // 0 until a rate is asked for
  int result = 0;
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
    if (row < 0) return Fail(ERR_COMM, FailureCause::kNoRate);
    chosen = g_rateTable[row].rate;
    result = RequestRate(chosen);
  }
  if (chosen == 0) return Fail(ERR_COMM, FailureCause::kNoRate);  // no frame was sent
  if (result != 0) return result;
  // The radio answered at the old rate and now listens at the new one.
  if (m_driver.SetLineRate(m_hPort, chosen) == 0) {
    At(UpdateStep::kRateSelect, std::nullopt, chosen);
    return Fail(ERR_COMM, PortFailure(FailureCause::kRateRefused));
  }
  m_nWorkingRate.store(chosen);
  return ConfirmRate();
}

int CFlashWriter::RequestRate(std::uint32_t rate) {
  At(UpdateStep::kRateRequest, std::nullopt, rate);
  return SendFrameAwaitingAck(NewRateFrame(rate));
}

int CFlashWriter::ConfirmRate() {
  At(UpdateStep::kRateConfirm);
  return SendExpectingAck(REPLY_ACK);
}

int CFlashWriter::EnterProgramming() {
  At(UpdateStep::kEnterProgramming);
  return SendExpectingAck(CMD_ENTER_PROGRAMMING);
}

int CFlashWriter::SelectUserArea() {
  At(UpdateStep::kSelectUserArea);
  return SendExpectingAck(CMD_SELECT_USER_AREA);
}

int CFlashWriter::SendExpectingAck(std::uint8_t command) {
  // Room for one byte only: anything but the acknowledge fails after its first byte.
  std::uint8_t reply[1] = {};
  std::uint32_t count = 0;
  const int result = SendCommandByte(command, sizeof reply, &count, reply);
  if (result != 0) return result;
  return reply[0] == REPLY_ACK ? 0 : Fail(ERR_COMM, FailureCause::kBadReply, REPLY_ACK, reply[0]);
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
  const int judged = AckOrErrorResult(command, reply);
  if (judged == 0) return 0;
  if (IsErrorReplyTo(command, reply)) return Fail(judged, FailureCause::kRadioError, {}, reply[1]);
  return Fail(judged, FailureCause::kBadReply, REPLY_ACK, reply[0]);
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
  At(UpdateStep::kTransitionUpload);
  return UploadProgram(m_images.transition, CMD_ENTER_PROGRAMMING);
}

int CFlashWriter::UploadSelectionProgram() {
  At(UpdateStep::kSelectionUpload);
  return UploadProgram(m_images.selection, CMD_SELECT_USER_AREA);
}

int CFlashWriter::CheckStatus(std::uint8_t expected) {
  At(UpdateStep::kStatusInquiry);
  std::uint8_t reply[kStatusReplySize] = {};
  std::uint32_t count = 0;
  const int result = SendCommandByte(CMD_STATUS_INQUIRY, sizeof reply, &count, reply);
  if (result != 0) return result;
  const auto wanted = StatusReply(expected);
  // No byte of a status reply is ever passed on as a result. A reply shorter
  // than the status reply differs from it within the bytes it has.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (reply[i] != wanted[i]) {
      m_where.offset = i;
      return Fail(ERR_COMM, FailureCause::kBadReply, wanted[i], reply[i]);
    }
  }
  if (count != kStatusReplySize) return Fail(ERR_COMM, FailureCause::kBadLength, 2, reply[1]);
  return 0;
}

}  // namespace selkin
