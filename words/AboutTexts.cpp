#include "words/AboutTexts.h"

#include "engine/FirmwareImages.h"
#include "engine/ImageIdentity.h"

namespace selkin {

std::string MakersNotice() {
  return std::string("Made by the Selkin Update developers.\nThis copy carries ") +
         EmbeddedImageDataDescription() + ".\n" + ImageIdentityText();
}

std::string ImageIdentityText() {
  const ImageIdentity& image = EmbeddedImageIdentity();
  return "Image: " + image.version + ", SHA-256 " + image.sha256.substr(0, 16);
}

}  // namespace selkin
