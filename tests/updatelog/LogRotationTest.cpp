#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "TempFolder.h"
#include "updatelog/LogRotation.h"

namespace selkin::test {
namespace {

namespace fs = std::filesystem;

// The n-th log of a day, one minute after the other.
std::string NthLog(int n, const char* port = "") {
  char name[64];
  std::snprintf(name, sizeof name, "2027-01-05_%02d-%02d-00%s.log", n / 60, n % 60, port);
  return name;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class LogRotationTest : public ::testing::Test {
 protected:
  void Touch(const std::string& name) { WriteWhole(folder.path() / name, name); }

  TempFolder folder;
};

TEST_F(LogRotationTest, KeepsTheNewest50AndTouchesNothingElse) {
  for (int n = 0; n < 70; ++n) Touch(NthLog(n, n % 3 == 0 ? "_COM5" : ""));
  // Whatever else lives in the folder is not a log of ours, even where it looks like one.
  const std::set<std::string> others = {"notes.txt", "2027-01-05_00-00-00.log.bak", "x.log",
                                        "2027-01-05_00-00-00_my port.log", "README"};
  for (const std::string& name : others) Touch(name);
  fs::create_directory(folder.path() / "2027-01-05_00-00-01.log");
  Touch(NthLog(70));

  KeepNewestLogs(folder.path(), folder.path() / NthLog(70));

  std::set<std::string> expected = others;
  expected.insert("2027-01-05_00-00-01.log");
  for (int n = 21; n <= 70; ++n) expected.insert(NthLog(n, n % 3 == 0 && n < 70 ? "_COM5" : ""));
  EXPECT_EQ(Names(folder.path()), expected);
  // A kept file is the file it was, not a new one of that name.
  EXPECT_EQ(ReadWhole(folder.path() / NthLog(21, "_COM5")), NthLog(21, "_COM5"));
}

TEST_F(LogRotationTest, RemovesNothingWhileThereAre50OrFewer) {
  for (int n = 0; n < 50; ++n) Touch(NthLog(n));
  KeepNewestLogs(folder.path(), folder.path() / NthLog(49));
  EXPECT_EQ(Names(folder.path()).size(), 50u);
}

// A clock set back (a flat battery) names the new log as the oldest: it stays all the same.
TEST_F(LogRotationTest, NeverRemovesTheLogJustWritten) {
  for (int n = 10; n < 70; ++n) Touch(NthLog(n));
  Touch(NthLog(0));
  KeepNewestLogs(folder.path(), folder.path() / NthLog(0));
  const std::set<std::string> names = Names(folder.path());
  EXPECT_EQ(names.size(), 50u);
  EXPECT_EQ(names.count(NthLog(0)), 1u);
  EXPECT_EQ(names.count(NthLog(20)), 0u);
  EXPECT_EQ(names.count(NthLog(21)), 1u);
}

TEST_F(LogRotationTest, AFolderThatIsNotThereIsNoFailure) {
  KeepNewestLogs(folder.path() / "missing", folder.path() / "missing" / NthLog(0));
  EXPECT_TRUE(Names(folder.path()).empty());
}

#ifndef _WIN32
// A link named like a log may lead anywhere: neither it nor what it leads to is removed.
TEST_F(LogRotationTest, LeavesALinkNamedLikeALog) {
  TempFolder elsewhere;
  WriteWhole(elsewhere.path() / "precious", "keep me");
  fs::create_symlink(elsewhere.path() / "precious", folder.path() / NthLog(0));
  for (int n = 1; n <= 60; ++n) Touch(NthLog(n));
  KeepNewestLogs(folder.path(), folder.path() / NthLog(60));
  EXPECT_TRUE(fs::is_symlink(folder.path() / NthLog(0)));
  EXPECT_EQ(ReadWhole(elsewhere.path() / "precious"), "keep me");
  EXPECT_EQ(Names(folder.path()).size(), 51u);
}
#endif

}  // namespace
}  // namespace selkin::test
