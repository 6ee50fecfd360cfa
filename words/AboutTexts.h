#pragma once

#include <string>

namespace selkin {

// The about box's second text: who made the program, which data this copy
// carries (the maker's or stand-in), so that a stand-in build says so, and the
// image's identity (ImageIdentityText) on a line of its own.
std::string MakersNotice();

// Which firmware image this copy writes, as --version and the about box say
// it: "Image: stand-in, SHA-256 2e2c834ff3c6b405", the version the build was
// given and the first 16 hexadecimal digits of the image's SHA-256 (the
// --json record carries all 64).
std::string ImageIdentityText();

}  // namespace selkin
