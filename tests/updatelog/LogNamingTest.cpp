#include <gtest/gtest.h>

#include <string>

#include "updatelog/LogNaming.h"

namespace selkin::test {
namespace {

struct PortCase {
  const char* name;
  std::string port;
  std::string safe;
};
void PrintTo(const PortCase& c, std::ostream* os) {
  *os << c.name;
}

class SafePortNameTest : public ::testing::TestWithParam<PortCase> {};

// Nothing the user typed may make the name climb out of the folder or hold a
// character a file name on either system could not.
TEST_P(SafePortNameTest, GivesAPlainFileNamePart) {
  const std::string safe = SafePortName(GetParam().port);
  EXPECT_EQ(safe, GetParam().safe);
  EXPECT_EQ(safe.find_first_of("/\\:*?\"<>| "), std::string::npos);
  EXPECT_LE(safe.size(), 64u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafePortNameTest,
    ::testing::Values(PortCase{"com_name", "COM5", "COM5"},
                      PortCase{"device_path", "/dev/ttyUSB0", "ttyUSB0"},
                      PortCase{"by_id_link", "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0",
                               "usb-FTDI_FT232R_A1-if00-port0"},
                      PortCase{"windows_device", "\\\\.\\COM17", "COM17"},
                      PortCase{"climbing", "../../../etc/passwd", "passwd"},
                      PortCase{"only_dots", "/dev/..", "port"}, PortCase{"dot", ".", "port"},
                      PortCase{"ends_with_slash", "/dev/", "port"}, PortCase{"empty", "", "port"},
                      PortCase{"spaces_and_colon", "my port:1", "my_port_1"},
                      PortCase{"control_and_utf8", "tty\x1B\xC3\xA4", "tty___"},
                      PortCase{"long", std::string(100, 'x'), std::string(64, 'x')}),
    [](const ::testing::TestParamInfo<PortCase>& row) { return std::string(row.param.name); });

TEST(LogFileNameTest, IsTheLocalTimeWithThePortAndASuffixWhenTaken) {
  LocalTime t;
  t.year = 2027;
  t.month = 1;
  t.day = 5;
  t.hour = 14;
  t.minute = 3;
  t.second = 22;
  EXPECT_EQ(LogFileName(t, ""), "2027-01-05_14-03-22.log");
  EXPECT_EQ(LogFileName(t, "COM5"), "2027-01-05_14-03-22_COM5.log");
  EXPECT_EQ(LogFileName(t, "", 2), "2027-01-05_14-03-22-2.log");
  EXPECT_EQ(LogFileName(t, "ttyUSB0", 12), "2027-01-05_14-03-22_ttyUSB0-12.log");
}

// Every name LogFileName gives is one rotation may remove, and nothing else is.
TEST(IsUpdateLogNameTest, AcceptsOnlyTheNamesLogsAreGiven) {
  for (const char* name :
       {"2027-01-05_14-03-22.log", "2027-01-05_14-03-22_COM5.log", "2027-01-05_14-03-22-2.log",
        "2027-01-05_14-03-22_usb-FTDI_A1-if00-port0-3.log", "1999-12-31_23-59-59_port.log"}) {
    EXPECT_TRUE(IsUpdateLogName(name)) << name;
  }
  for (const char* name :
       {"2027-01-05_14-03-22.log.bak", "2027-01-05_14-03-22.txt", "notes.log", ".log",
        "2027-01-05 14-03-22.log", "2027-1-05_14-03-22.log", "2027-01-05_14-03-22 COM5.log",
        "2027-01-05_14-03-22_my port.log", "x2027-01-05_14-03-22.log", "2027-01-05_14-03-2.log",
        "2027-01-05_14-03-22_COM5.LOG", ""}) {
    EXPECT_FALSE(IsUpdateLogName(name)) << name;
  }
}

}  // namespace
}  // namespace selkin::test
