// What `selkin-flash --list` prints for the ports discovery finds: the usable
// ones only, in table order, each with its device and the rates it goes with.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/options/CliOptions.h"
#include "cli/port/PortListing.h"
#include "support/FakeProbeDriver.h"

namespace selkin {
namespace {

// Devices nothing on the system knows about, so each line names only the device.
std::string PaperDevice(const char* portName) {
  return std::string("/nonexistent/selkin-") + portName;
}

TEST(PortListingTest, ListsUsablePortsWithTheirRates) {
  test::FakeProbeDriver driver;
  driver.ports = {{"COM12", test::TakesUpTo(115200)},
                  {"COM3", test::kHeld},
                  {"COM4", test::kNoRate},
                  {"COM5", test::kUnreadable},
                  {"COM1", test::TakesUpTo(38400)},
                  {"COM9", test::FakePort{true, true, {2400}}}};
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(ListPorts(driver, PaperDevice, out, err), 0);
  EXPECT_EQ(out.str(),
            "COM1  /nonexistent/selkin-COM1\n"
            "      rates: 38400 19200 9600 4800 2400\n"
            "COM9  /nonexistent/selkin-COM9\n"
            "      rates: 2400\n"
            "COM12 /nonexistent/selkin-COM12\n"
            "      rates: 115200 57600 38400 19200 9600 4800 2400\n");
  EXPECT_EQ(err.str(), "");
  driver.CheckUse();
}

TEST(PortListingTest, NoUsablePortIsSaidOnTheErrorStream) {
  test::FakeProbeDriver driver;
  driver.ports = {{"COM2", test::kNoRate}, {"COM7", test::kHeld}};
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(ListPorts(driver, PaperDevice, out, err), kExitNotStarted);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "There are no serial ports available.\n");
  driver.CheckUse();
}

}  // namespace
}  // namespace selkin
