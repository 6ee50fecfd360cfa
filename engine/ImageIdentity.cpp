#include "engine/ImageIdentity.h"

#include "engine/FirmwareImages.h"
#include "engine/Sha256.h"

namespace selkin {

const ImageIdentity& EmbeddedImageIdentity() {
  static const ImageIdentity identity{EmbeddedImageVersion(), Sha256Hex(EmbeddedImages().firmware)};
  return identity;
}

}  // namespace selkin
