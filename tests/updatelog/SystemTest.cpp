/*
 * Tests the pieces that describe the machine and the moment: a name read out of os-release text,
 * the one-line system description, and a moment turned into clock fields. The name parser takes
 * its text as an argument, so its cases do not depend on the machine. The other two ask the real
 * system, so only shape and consistency can be checked there.
 */
#include <gmock/gmock.h>

#include <string>

#include "updatelog/LocalClock.h"
#include "updatelog/SystemDescription.h"

namespace selkin::test {
namespace {

using ::testing::StartsWith;

TEST(OsReleaseTest, ReadsPrettyNameAsAShellWould) {
  EXPECT_EQ(OsReleasePrettyName("NAME=\"Debian GNU/Linux\"\n"
                                "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                                "VERSION_ID=\"12\"\n"),
            "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(OsReleasePrettyName("PRETTY_NAME=Bare\r\n"), "Bare");
  EXPECT_EQ(OsReleasePrettyName("PRETTY_NAME='Single \\ quoted'"), "Single \\ quoted");
  // Once C++ has read the literal, the value holds \" and \$; inside double quotes those
  // backslashes go, while inside single quotes, as above, a backslash stays.
  EXPECT_EQ(OsReleasePrettyName("PRETTY_NAME=\"Say \\\"hi\\\" \\$5\"\n"), "Say \"hi\" $5");
  EXPECT_EQ(OsReleasePrettyName("PRETTY_NAME=\"first\"\nPRETTY_NAME=\"second\"\n"), "second");
  EXPECT_EQ(OsReleasePrettyName("# PRETTY_NAME=\"commented\"\nNAME=x\n"), "");
  EXPECT_EQ(OsReleasePrettyName(""), "");
}

TEST(DescribeSystemTest, NamesTheSystem) {
  const std::string system = DescribeSystem();
#ifdef _WIN32
  EXPECT_THAT(system, ::testing::MatchesRegex("Windows \\d+\\.\\d+ build \\d+.*"));
#else
  EXPECT_THAT(system, StartsWith("Linux "));
#endif
  EXPECT_EQ(system.find('\n'), std::string::npos);
}

TEST(LocalClockTest, ReadsAMomentOffTheClockFace) {
  const auto moment = std::chrono::system_clock::time_point(std::chrono::seconds(1799157802));
  const LocalTime utc = ToUtc(moment);
  EXPECT_EQ(utc.year, 2027);
  EXPECT_EQ(utc.month, 1);
  EXPECT_EQ(utc.day, 5);
  EXPECT_EQ(utc.hour, 14);
  EXPECT_EQ(utc.minute, 3);
  EXPECT_EQ(utc.second, 22);
  EXPECT_EQ(utc.utcOffsetMinutes, 0);
  // The local face less its offset is UTC's, whatever zone the machine is in.
  const LocalTime local = ToLocalTime(moment);
  // The day term carries zones whose date differs: at +11:00 the local face is 01:03 on the 6th,
  // so (24 + 1) * 60 + 3 = 1503, and 1503 - 660 = 843 = 14 * 60 + 3.
  const int localMinutes = ((local.day - utc.day) * 24 + local.hour) * 60 + local.minute;
  EXPECT_EQ(localMinutes - local.utcOffsetMinutes, utc.hour * 60 + utc.minute);
  EXPECT_EQ(local.second, 22);
}

}  // namespace
}  // namespace selkin::test
