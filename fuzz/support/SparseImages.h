#pragma once

#include "engine/FirmwareImages.h"

namespace selkin::fuzz {

// The built-in target-side programs with a firmware image that is erased but
// for a few bytes: the programming pass then sends a handful of blocks instead
// of a thousand, so an update costs about what the radio says and the fuzzer
// runs many more of them. The bytes still give every kind of block: written
// from its start, written only in its last byte, the fifth block written or
// blank depending on the unit, the image's last byte.
const FirmwareImages& SparseImages();

}  // namespace selkin::fuzz
