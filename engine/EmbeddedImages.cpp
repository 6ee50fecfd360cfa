#include "engine/FirmwareImages.h"

// The arrays come from a source file that the build generates from the data files.
namespace selkin::embedded {
extern const std::uint8_t kFirmwareImage[kFirmwareImageSize];
extern const std::uint8_t kBootProgram[kBootProgramSize];
extern const std::uint8_t kTransitionProgram[kTransitionProgramSize];
extern const std::uint8_t kSelectionProgram[kSelectionProgramSize];
}  // namespace selkin::embedded

namespace selkin {

const FirmwareImages& EmbeddedImages() {
  static const FirmwareImages images{embedded::kFirmwareImage, embedded::kBootProgram,
                                     embedded::kTransitionProgram, embedded::kSelectionProgram};
  return images;
}

ImageDataKind EmbeddedImageDataKind() {
#if SELKIN_REAL_IMAGES
  return ImageDataKind::Real;
#else
  return ImageDataKind::StandIn;
#endif
}

const char* EmbeddedImageDataDescription() {
  return EmbeddedImageDataKind() == ImageDataKind::Real ? "radio firmware images"
                                                        : "stand-in images";
}

const char* EmbeddedImageVersion() {
  return SELKIN_IMAGE_VERSION;
}

}  // namespace selkin
