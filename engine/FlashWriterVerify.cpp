// The verify pass: read every block back and compare it with the image.

#include "engine/FlashWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/BootFraming.h"
#include "engine/ProtocolConstants.h"

namespace selkin {

namespace {

constexpr std::uint8_t kReadStatus = 3;
constexpr std::uint32_t kDataOffset = 5;

}  // namespace

int CFlashWriter::VerifyImage() {
  const std::uint32_t unit = m_nBlockSize.load();
  At(UpdateStep::kVerifyPass);
  const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow)
                                                   std::uint8_t[unit + kReadReplyOverhead]);
  if (!buffer) return Fail(ERR_COMM, FailureCause::kNoBuffer);
  // Same rule as the programming pass: the last block must not reach past the image.
  if (!UnitTilesImage()) return Fail(ERR_COMM, FailureCause::kBadUnit, {}, unit);
  const std::uint8_t* const image = m_images.firmware.data();

  for (std::uint32_t offset = 0; offset < kFirmwareImageSize; offset += unit) {
    int result = ReadBlock(buffer.get(), offset, unit);
    if (result != 0) return result;
    const std::uint8_t* const readBack = buffer.get() + kDataOffset;
    if (std::memcmp(image + offset, readBack, unit) != 0) {
      const auto differs = std::mismatch(image + offset, image + offset + unit, readBack);
      At(UpdateStep::kVerifyCompare, offset);
      m_where.offset = static_cast<std::uint32_t>(differs.first - (image + offset));
      return Fail(ERR_VERIFY, FailureCause::kVerifyDiffers, *differs.first, *differs.second);
    }
    if (IsStatusBlock(offset, unit)) {
      result = CheckStatus(kReadStatus);
      if (result != 0) return result;
    }
  }
  return 0;
}

int CFlashWriter::ReadBlock(std::uint8_t* buffer, std::uint32_t address, std::uint32_t count) {
  At(UpdateStep::kReadBlock, address);
  if (buffer == nullptr || count == 0) return Fail(ERR_COMM, FailureCause::kNoBuffer);
  const auto frame = ReadMemoryFrame(address, count);
  int result = Send(frame.size(), frame.data());
  if (result != 0) return result;

  std::uint32_t received = 0;
  result = ReadDataReply(count + kReadReplyOverhead, &received, buffer);
  if (result != 0) return result;
  if (buffer[0] == CMD_READ_MEMORY) {
    // A length other than the one asked for is refused before its checksum is
    // looked at, so only bytes of this reply are ever examined.
    const std::uint32_t length = GetBe32(buffer + 1);
    if (length != count) return Fail(ERR_COMM, FailureCause::kBadLength, count, length);
    const std::uint8_t sum = FrameChecksum({buffer, count + kDataOffset});
    const std::uint8_t got = buffer[count + kDataOffset];
    return got == sum ? 0 : Fail(ERR_COMM, FailureCause::kBadChecksum, sum, got);
  }
  if (IsErrorReplyTo(CMD_READ_MEMORY, buffer)) {
    return Fail(buffer[1], FailureCause::kRadioError, {}, buffer[1]);
  }
  return Fail(ERR_COMM, FailureCause::kBadReply, CMD_READ_MEMORY, buffer[0]);
}

}  // namespace selkin
