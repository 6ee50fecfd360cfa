// The image's SHA-256, against the standard's own examples.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FirmwareImages.h"
#include "engine/ImageIdentity.h"
#include "engine/Sha256.h"

namespace selkin {
namespace {

std::string HexOf(const std::string& text) {
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  return Sha256Hex(bytes);
}

// FIPS 180-2's examples, the empty message, and the lengths where the padding
// spills into a second block (55, 56 and 64 bytes), checked against sha256sum.
TEST(Sha256Test, GivesTheStandardsDigests) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const auto& c : cases) EXPECT_EQ(HexOf(c.message), c.digest) << c.message.size();
}

TEST(Sha256Test, TheImagesIdentityIsItsFirmwaresDigest) {
  const ImageIdentity& identity = EmbeddedImageIdentity();
  EXPECT_EQ(identity.sha256, Sha256Hex(EmbeddedImages().firmware));
  EXPECT_EQ(&identity, &EmbeddedImageIdentity()) << "worked out more than once";
  EXPECT_FALSE(identity.version.empty());
  if (EmbeddedImageDataKind() == ImageDataKind::StandIn) {
    EXPECT_EQ(identity.version, "stand-in");
    // sha256sum engine/data/firmware.bin
    EXPECT_EQ(identity.sha256, "2e2c834ff3c6b405fe99cdb27e072b50786ff20a0555de6c1647a895dd22d619");
  }
}

}  // namespace
}  // namespace selkin
