// A program built with real data (here a folder of right-sized files whose
// bytes are no firmware) writes to a real serial port without being asked.
#include <gtest/gtest.h>

#include "cli/run/StandInGuard.h"
#include "engine/FirmwareImages.h"
#include "serial/PosixSerialDriver.h"

namespace selkin {
namespace {

TEST(RealDataBuildTest, ARealPortNeedsNoOption) {
  ASSERT_EQ(EmbeddedImageDataKind(), ImageDataKind::Real);
  EXPECT_STREQ(EmbeddedImageDataDescription(), "radio firmware images");
  // The folder's bytes, not the stand-in images.
  EXPECT_EQ(EmbeddedImages().firmware.front(), 'R');
  EXPECT_EQ(EmbeddedImages().selection.back(), 'R');

  // Nothing is even looked at: an open of /dev/null would have failed and
  // left its reason.
  PosixSerialDriver driver([](const char*) { return std::string("/dev/null"); });
  CliOptions options;
  options.portName = "COM1";
  options.devicePath = "/dev/null";
  EXPECT_EQ(JudgeStandInPort(options, driver), StandInVerdict::kGoOn);
  options.devicePath.clear();
  options.portName = "COM5";
  EXPECT_EQ(JudgeStandInPort(options, driver), StandInVerdict::kGoOn);
  EXPECT_EQ(driver.LastOpenFailure(), PortOpenFailure::kNone);
}

}  // namespace
}  // namespace selkin
