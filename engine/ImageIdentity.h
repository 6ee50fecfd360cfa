#pragma once

#include <string>

namespace selkin {

// Which firmware image this build writes, for a person or a script to check:
// the version the build was given and the SHA-256 of the 262144 bytes.
struct ImageIdentity {
  std::string version;
  std::string sha256;  // 64 lower-case hexadecimal digits
};

// The embedded image's identity, worked out on the first call only.
const ImageIdentity& EmbeddedImageIdentity();

}  // namespace selkin
