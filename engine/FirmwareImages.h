#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace selkin {

inline constexpr std::size_t kFirmwareImageSize = 262144;
inline constexpr std::size_t kBootProgramSize = 1852;
inline constexpr std::size_t kTransitionProgramSize = 905;
inline constexpr std::size_t kSelectionProgramSize = 1367;

// Read-only views of the four pieces of data the radio receives. The sizes are
// part of the types, so a view of the wrong length cannot reach the engine.
struct FirmwareImages {
  // A copy of the radio's flash from address 0; 0xFF is erased flash.
  std::span<const std::uint8_t, kFirmwareImageSize> firmware;
  // Target-side programs, sent during link-up and set-up.
  std::span<const std::uint8_t, kBootProgramSize> boot;
  std::span<const std::uint8_t, kTransitionProgramSize> transition;
  std::span<const std::uint8_t, kSelectionProgramSize> selection;
};

// The images linked into the program at build time.
const FirmwareImages& EmbeddedImages();

enum class ImageDataKind {
  StandIn,  // generated data shaped like an image; flashing it makes no working radio
  Real,     // the radio's firmware, supplied at configure time
};

// Which data this build carries.
ImageDataKind EmbeddedImageDataKind();
// The same as a short text for version and about texts: "stand-in images" or
// "radio firmware images".
const char* EmbeddedImageDataDescription();
// The version of the firmware image this build carries, as the build was told
// it (SELKIN_IMAGE_VERSION): "stand-in" for the stand-in data, "unknown" for
// real data given without one.
const char* EmbeddedImageVersion();

}  // namespace selkin
