#include "fuzz/support/SparseImages.h"

#include <array>
#include <cstdint>

namespace selkin::fuzz {

namespace {

std::array<std::uint8_t, kFirmwareImageSize> MakeFirmware() {
  std::array<std::uint8_t, kFirmwareImageSize> image;
  image.fill(0xFF);
  for (std::uint32_t i = 0; i < 16; ++i) {
    image[i] = static_cast<std::uint8_t>(i * 17);            // the first block's start
    image[0x200 + i] = static_cast<std::uint8_t>(0x52 + i);  // the fifth block of 128
  }
  image[0x1FF] = 0x00;  // the last byte of a block of 128
  image[0x1C07F] = 0x12;
  image[0x3FFFF] = 0x34;  // the image's last byte
  return image;
}

}  // namespace

const FirmwareImages& SparseImages() {
  static const std::array<std::uint8_t, kFirmwareImageSize> firmware = MakeFirmware();
  static const FirmwareImages images = [] {
    const FirmwareImages& built = EmbeddedImages();
    return FirmwareImages{firmware, built.boot, built.transition, built.selection};
  }();
  return images;
}

}  // namespace selkin::fuzz
