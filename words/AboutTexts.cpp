#include "words/AboutTexts.h"

#include "engine/FirmwareImages.h"

namespace selkin {

std::string MakersNotice() {
  return std::string("Made by the Selkin Update developers.\nThis copy carries ") +
         EmbeddedImageDataDescription() + ".";
}

}  // namespace selkin
