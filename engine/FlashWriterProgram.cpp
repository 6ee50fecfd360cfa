// The programming pass: every block of the image that is not blank, one
// CMD_PROGRAM_BLOCK each, one status inquiry, and the end record.

#include "engine/FlashWriter.h"

#include <algorithm>

#include "engine/BootCommands.h"

namespace selkin {

namespace {

constexpr std::uint8_t kErased = 0xFF;
constexpr std::uint32_t kEndRecordAddress = 0xFFFFFFFF;
constexpr std::uint32_t kStatusBlockIndex = 4;  // the inquiry follows the fifth block
constexpr std::uint8_t kProgrammingStatus = 4;

}  // namespace

bool CFlashWriter::UnitTilesImage() const {
  const std::uint32_t unit = m_nBlockSize.load();
  return unit != 0 && kFirmwareImageSize % unit == 0;
}

int CFlashWriter::ProgramImage() {
  // A unit of 0 would never leave the first block, and one that does not divide
  // the image would send its last block from beyond the image's end.
  if (!UnitTilesImage()) return ERR_COMM;
  const std::uint32_t unit = m_nBlockSize.load();
  const std::uint8_t* const image = m_images.firmware.data();

  for (std::uint32_t offset = 0; offset < kFirmwareImageSize; offset += unit) {
    const std::uint8_t* const block = image + offset;
    const bool blank = std::find_if(block, block + unit,
                                    [](std::uint8_t b) { return b != kErased; }) == block + unit;
    if (!blank) {
      const int result = ProgramBlock(block, offset, unit);
      if (result != 0) return result;
    } else {
      // Erased flash needs no writing; the position moves on as if it had.
      m_nProgressPos.fetch_add(unit);
    }
    if (offset == std::uint64_t{kStatusBlockIndex} * unit) {
      const int result = CheckStatus(kProgrammingStatus);
      if (result != 0) return result;
    }
  }
  return ProgramBlock(image, kEndRecordAddress, 0);
}

int CFlashWriter::ProgramBlock(const std::uint8_t* data, std::uint32_t address,
                               std::uint32_t length) {
  const std::uint8_t header[5] = {CMD_PROGRAM_BLOCK, static_cast<std::uint8_t>(address >> 24),
                                  static_cast<std::uint8_t>(address >> 16),
                                  static_cast<std::uint8_t>(address >> 8),
                                  static_cast<std::uint8_t>(address)};
  int result = Send(sizeof header, header);
  if (result != 0) return result;
  if (length != 0) {
    result = Send(length, data);
    if (result != 0) return result;
  }
  // The header went out separately: start the checksum from its sum.
  std::uint8_t sum = 0;
  for (std::uint8_t byte : header) sum = static_cast<std::uint8_t>(sum + byte);
  BootChecksum(data, length, sum);
  result = Send(1, &sum);
  if (result != 0) return result;

  std::uint8_t reply[2] = {};
  std::uint32_t count = 0;
  result = ReadReply(sizeof reply, &count, reply);
  if (result != 0) return result;
  if (reply[0] == REPLY_ACK) return 0;
  // A code of 0 in an error reply would otherwise pass as success.
  if (reply[0] == (CMD_PROGRAM_BLOCK | REPLY_ERROR_BIT)) return reply[1] != 0 ? reply[1] : ERR_COMM;
  return ERR_COMM;
}

}  // namespace selkin
