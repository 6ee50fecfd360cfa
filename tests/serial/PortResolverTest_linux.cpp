/*
 * Checks the table from port names to devices at both ends of its three runs (COM1-COM4,
 * COM5-COM12, COM13-COM16), and that near misses, paths and null yield an empty device.
 */
#include <gtest/gtest.h>

#include "serial/PortResolver.h"

namespace selkin {
namespace {

TEST(DefaultPortDeviceTest, MapsOnlyTheSixteenNames) {
  struct Row {
    const char* name;
    const char* device;
  };
  // Numbers restart at 0 in each run: COM10 is the sixth from COM5, hence ttyUSB5.
  const Row rows[] = {
      {"COM1", "/dev/ttyS0"},
      {"COM4", "/dev/ttyS3"},
      {"COM5", "/dev/ttyUSB0"},
      {"COM10", "/dev/ttyUSB5"},
      {"COM12", "/dev/ttyUSB7"},
      {"COM13", "/dev/ttyACM0"},
      {"COM16", "/dev/ttyACM3"},
      {"COM17", ""},
      {"COM0", ""},
      {"com1", ""},
      {"", ""},
      {"../x", ""},
      {"COM1/../../etc", ""},
      {"/dev/ttyS0", ""},
      {"COM1 ", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DefaultPortDevice(row.name), row.device) << "name \"" << row.name << '"';
  }
  EXPECT_EQ(DefaultPortDevice(nullptr), "");
}

}  // namespace
}  // namespace selkin
