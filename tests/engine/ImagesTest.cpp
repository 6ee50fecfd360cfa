// The data built into the engine.

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "engine/FirmwareImages.h"

namespace selkin {
namespace {

bool Blank(std::span<const std::uint8_t> block) {
  return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0xFF; });
}

TEST(ImagesTest, BuildSaysWhichDataItCarries) {
  const std::string text = EmbeddedImageDataDescription();
  EXPECT_EQ(text, EmbeddedImageDataKind() == ImageDataKind::Real ? "radio firmware images"
                                                                 : "stand-in images");
}

// The stand-in image must exercise what a real one would: erased stretches that
// cover whole blocks, data that is 0x00, a block written only in its last byte,
// and a last block that is sent.
TEST(ImagesTest, StandInImageHasTheShapeOfARealOne) {
  if (EmbeddedImageDataKind() == ImageDataKind::Real) GTEST_SKIP() << "built with real images";
  const auto image = EmbeddedImages().firmware;
  std::size_t blank = 0;
  std::size_t lastByteOnly = 0;
  for (std::size_t offset = 0; offset < image.size(); offset += 128) {
    const auto block = image.subspan(offset, 128);
    if (Blank(block)) ++blank;
    if (Blank(block.first(127)) && block[127] != 0xFF) ++lastByteOnly;
  }
  EXPECT_GT(blank, 100u);
  EXPECT_LT(blank, 2048u - 100u);
  EXPECT_GE(lastByteOnly, 1u);
  EXPECT_GT(std::count(image.begin(), image.end(), 0x00), 1000);
  EXPECT_FALSE(Blank(image.last(128)));

  const FirmwareImages& images = EmbeddedImages();
  for (std::span<const std::uint8_t> program : {std::span<const std::uint8_t>(images.boot),
                                                std::span<const std::uint8_t>(images.transition),
                                                std::span<const std::uint8_t>(images.selection)}) {
    EXPECT_FALSE(Blank(program));
    EXPECT_GT(std::count(program.begin(), program.end(), 0x00), 0);
  }
}

}  // namespace
}  // namespace selkin
