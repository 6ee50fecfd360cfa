/*
 * Checks that COM names gain the device prefix on Windows and that other text gives an empty path.
 */
#include <gtest/gtest.h>

#include "serial/PortResolver.h"

namespace selkin {
namespace {

TEST(DefaultPortDeviceTest, MapsOnlyTheSixteenNamesThroughTheDeviceNamespace) {
  struct Row {
    const char* name;
    const char* device;
  };
  // COM10 and above open only with this prefix; a name that already carries it is refused.
  const Row rows[] = {
      {"COM1", "\\\\.\\COM1"},
      {"COM9", "\\\\.\\COM9"},
      {"COM10", "\\\\.\\COM10"},
      {"COM16", "\\\\.\\COM16"},
      {"COM17", ""},
      {"COM0", ""},
      {"com1", ""},
      {"", ""},
      {"COM1\\..\\x", ""},
      {"\\\\.\\COM1", ""},
      {"COM1 ", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DefaultPortDevice(row.name), row.device) << "name \"" << row.name << '"';
  }
  EXPECT_EQ(DefaultPortDevice(nullptr), "");
}

}  // namespace
}  // namespace selkin
