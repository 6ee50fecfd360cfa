// Device set-up: programming unit, device, working rate, the two target-side
// programs and the status checks shared with both passes.

#include "engine/FlashWriter.h"

#include <cstring>

#include "engine/BootCommands.h"
#include "serial/PortTables.h"

namespace selkin {

namespace {

constexpr std::uint32_t kUnitReplySize = 5;
constexpr std::uint32_t kStatusReplySize = 5;
constexpr std::uint8_t kDeviceCode[4] = {'0', '1', '1', '4'};
// The same for every rate.
constexpr std::uint8_t kRateFrameTail[4] = {0x08, 0x98, 0x01, 0x01};

std::uint8_t Checksum(const std::uint8_t* bytes, std::uint32_t count) {
  std::uint8_t sum = 0;
  for (std::uint32_t i = 0; i < count; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
  return static_cast<std::uint8_t>(0x100 - sum);
}

// The reply to a command that answers with an acknowledge or its own error reply.
// An error reply carrying code 0 is malformed: passing that 0 on would report
// the failed command as a success.
int JudgeReply(const std::uint8_t* reply, std::uint8_t errorReplyCode) {
  if (reply[0] == REPLY_ACK) return 0;
  if (reply[0] == errorReplyCode) return reply[1] != 0 ? reply[1] : ERR_COMM;
  return ERR_COMM;
}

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
      reply[4] != Checksum(reply, 4)) {
    return ERR_COMM;
  }
  m_nBlockSize.store(reply[2] * 256u + reply[3]);
  return 0;
}

int CFlashWriter::SelectDevice() {
  std::uint8_t frame[7] = {CMD_DEVICE_SELECT, sizeof kDeviceCode};
  std::memcpy(frame + 2, kDeviceCode, sizeof kDeviceCode);
  frame[6] = Checksum(frame, 6);
  int result = Send(sizeof frame, frame);
  if (result != 0) return result;
  std::uint8_t reply[2] = {};
  std::uint32_t count = 0;
  result = ReadReply(sizeof reply, &count, reply);
  if (result != 0) return result;
  return JudgeReply(reply, CMD_DEVICE_SELECT | REPLY_ERROR_BIT);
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
  const std::uint32_t hundreds = rate / 100;
  std::uint8_t frame[9] = {CMD_NEW_RATE, 6, static_cast<std::uint8_t>(hundreds >> 8),
                           static_cast<std::uint8_t>(hundreds & 0xFF)};
  std::memcpy(frame + 4, kRateFrameTail, sizeof kRateFrameTail);
  frame[8] = Checksum(frame, 8);
  int result = Send(sizeof frame, frame);
  if (result != 0) return result;
  std::uint8_t reply[2] = {};
  std::uint32_t count = 0;
  result = ReadReply(sizeof reply, &count, reply);
  if (result != 0) return result;
  return JudgeReply(reply, CMD_NEW_RATE | REPLY_ERROR_BIT);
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

int CFlashWriter::UploadProgram(std::span<const std::uint8_t> program,
                                std::uint8_t errorReplyCode) {
  const auto size = static_cast<std::uint32_t>(program.size());
  const std::uint8_t length[4] = {
      static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
      static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
  // The checksum covers the length bytes too: start from their sum.
  std::uint8_t sum = static_cast<std::uint8_t>(length[0] + length[1] + length[2] + length[3]);
  BootChecksum(program.data(), size, sum);

  int result = Send(sizeof length, length);
  if (result == 0) result = Send(size, program.data());
  if (result == 0) result = Send(1, &sum);
  if (result != 0) return result;
  std::uint8_t reply[2] = {};
  std::uint32_t count = 0;
  result = ReadReply(sizeof reply, &count, reply);
  if (result != 0) return result;
  return JudgeReply(reply, errorReplyCode);
}

int CFlashWriter::UploadTransitionProgram() {
  return UploadProgram(m_images.transition, CMD_ENTER_PROGRAMMING | REPLY_ERROR_BIT);
}

int CFlashWriter::UploadSelectionProgram() {
  return UploadProgram(m_images.selection, CMD_SELECT_USER_AREA | REPLY_ERROR_BIT);
}

int CFlashWriter::CheckStatus(std::uint8_t expected) {
  std::uint8_t reply[kStatusReplySize] = {};
  std::uint32_t count = 0;
  const int result = SendCommandByte(CMD_STATUS_INQUIRY, sizeof reply, &count, reply);
  if (result != 0) return result;
  std::uint8_t wanted[kStatusReplySize] = {REPLY_STATUS, 0x02, expected, 0x00};
  wanted[4] = Checksum(wanted, 4);
  // No byte of a status reply is ever passed on as a result.
  if (count != kStatusReplySize || std::memcmp(reply, wanted, sizeof wanted) != 0) return ERR_COMM;
  return 0;
}

}  // namespace selkin
