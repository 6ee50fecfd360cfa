// The programming pass: every block of the image that is not blank, one
// CMD_PROGRAM_BLOCK each, one status inquiry, and the end record.

#include "engine/FlashWriter.h"

#include <algorithm>

#include "engine/BootFraming.h"

namespace selkin {

namespace {

constexpr std::uint8_t kErased = 0xFF;
constexpr std::uint32_t kEndRecordAddress = 0xFFFFFFFF;
constexpr std::uint8_t kProgrammingStatus = 4;

}  // namespace

bool CFlashWriter::IsStatusBlock(std::uint32_t offset, std::uint32_t unit) {
  return offset == std::uint64_t{kStatusBlockIndex} * unit;
}

bool CFlashWriter::UnitTilesImage() const {
  const std::uint32_t unit = m_nBlockSize.load();
  return unit != 0 && kFirmwareImageSize % unit == 0;
}

int CFlashWriter::ProgramImage() {
  // A unit of 0 would never leave the first block, and one that does not divide
  // the image would send its last block from beyond the image's end.
  const std::uint32_t unit = m_nBlockSize.load();
  if (!UnitTilesImage()) {
    At(UpdateStep::kProgramPass);
    return Fail(ERR_COMM, FailureCause::kBadUnit, {}, unit);
  }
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
    if (IsStatusBlock(offset, unit)) {
      const int result = CheckStatus(kProgrammingStatus);
      if (result != 0) return result;
    }
  }
  return ProgramBlock(image, kEndRecordAddress, 0);
}

int CFlashWriter::ProgramBlock(const std::uint8_t* data, std::uint32_t address,
                               std::uint32_t length) {
  if (length == 0) {
    At(UpdateStep::kEndRecord);
  } else {
    At(UpdateStep::kProgramBlock, address);
  }
  const auto header = ProgramBlockHeader(address);
  int result = Send(header.size(), header.data());
  if (result != 0) return result;
  if (length != 0) {
    result = Send(length, data);
    if (result != 0) return result;
  }
  // The header went out separately: the checksum starts from its sum.
  const std::uint8_t sum = FrameChecksum({data, length}, ByteSum(header));
  result = Send(1, &sum);
  if (result != 0) return result;
  return AwaitAckOrError(CMD_PROGRAM_BLOCK);
}

}  // namespace selkin
