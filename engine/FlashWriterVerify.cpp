// The verify pass: read every block back and compare it with the image.

#include "engine/FlashWriter.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/BootFraming.h"

namespace selkin {

namespace {

constexpr std::uint8_t kReadStatus = 3;
constexpr std::uint32_t kReplyOverhead = 6;  // code, 4 length bytes, checksum
constexpr std::uint32_t kDataOffset = 5;

}  // namespace

int CFlashWriter::VerifyImage() {
  const std::uint32_t unit = m_nBlockSize.load();
  const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow)
                                                   std::uint8_t[unit + kReplyOverhead]);
  if (!buffer) return ERR_COMM;
  // Same rule as the programming pass: the last block must not reach past the image.
  if (!UnitTilesImage()) return ERR_COMM;
  const std::uint8_t* const image = m_images.firmware.data();

  for (std::uint32_t offset = 0; offset < kFirmwareImageSize; offset += unit) {
    int result = ReadBlock(buffer.get(), offset, unit);
    if (result != 0) return result;
    if (std::memcmp(image + offset, buffer.get() + kDataOffset, unit) != 0) return ERR_VERIFY;
    if (IsStatusBlock(offset, unit)) {
      result = CheckStatus(kReadStatus);
      if (result != 0) return result;
    }
  }
  return 0;
}

int CFlashWriter::ReadBlock(std::uint8_t* buffer, std::uint32_t address, std::uint32_t count) {
  if (buffer == nullptr || count == 0) return ERR_COMM;
  const auto frame = ReadMemoryFrame(address, count);
  int result = Send(frame.size(), frame.data());
  if (result != 0) return result;

  std::uint32_t received = 0;
  result = ReadDataReply(count + kReplyOverhead, &received, buffer);
  if (result != 0) return result;
  if (buffer[0] == CMD_READ_MEMORY) {
    // A length other than the one asked for is refused before its checksum is
    // looked at, so only bytes of this reply are ever examined.
    if (GetBe32(buffer + 1) != count) return ERR_COMM;
    return buffer[count + kDataOffset] == FrameChecksum({buffer, count + kDataOffset}) ? 0
                                                                                       : ERR_COMM;
  }
  return IsErrorReplyTo(CMD_READ_MEMORY, buffer) ? buffer[1] : ERR_COMM;
}

}  // namespace selkin
