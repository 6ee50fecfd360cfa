// A program built with real data (here a folder of right-sized files whose
// bytes are no firmware) writes to a real serial port without being asked.
#include <gtest/gtest.h>

#include "cli/StandInGuard.h"
#include "engine/FirmwareImages.h"
#include "serial/RealSerialPort.h"

namespace selkin {
namespace {

TEST(RealDataBuildTest, ARealPortNeedsNoOption) {
  ASSERT_EQ(EmbeddedImageDataKind(), ImageDataKind::Real);
  EXPECT_STREQ(EmbeddedImageDataDescription(), "radio firmware images");
  // The folder's bytes, not the stand-in images.
  EXPECT_EQ(EmbeddedImages().firmware.front(), 'R');
  EXPECT_EQ(EmbeddedImages().selection.back(), 'R');

  ASSERT_TRUE(IsRealSerialPort("/dev/null"));
  CliOptions options;
  options.portName = "COM1";
  options.devicePath = "/dev/null";
  EXPECT_EQ(StandInRefusal(options, "/dev/null"), "");
  options.devicePath.clear();
  options.portName = "COM5";
  EXPECT_EQ(StandInRefusal(options, "/dev/ttyUSB0"), "");
}

}  // namespace
}  // namespace selkin
