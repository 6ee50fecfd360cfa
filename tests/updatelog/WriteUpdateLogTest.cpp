/*
 * Runs WriteUpdateLog on real files in a temporary folder and checks both what it reports (kind,
 * path, failure text) and what is then on disk. Most tests go through WriteTo, which pairs a
 * sample record with a TestSystem, so the time in the record and a fixed time zone make each file
 * name predictable. The destination picks the behaviour under test: a folder, a file the user
 * named, the default folder, or no log. The tests that need Unix modes, links or pipes are left
 * out on Windows.
 */
#include <gmock/gmock.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <map>
#include <string>

#include "RecordSamples.h"
#include "TempFolder.h"
#include "updatelog/UpdateLogText.h"
#include "updatelog/WriteUpdateLog.h"

namespace selkin::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The system as tests see it: UTC, and the environment a test gives.
LogSystem TestSystem(std::map<std::string, fs::path> environment = {}) {
  LogSystem system;
  // The expected texts below are formatted with ToUtc as well, so neither names nor contents
  // depend on the machine's time zone.
  system.localTime = ToUtc;
  // The map is captured by copy because the returned system outlives the parameter. A name the
  // test did not give reads as unset, so the real environment never leaks in.
  system.folders.environment = [environment](const char* name) -> std::optional<fs::path> {
    const auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
  };
  // With no account folder either, an empty environment leaves the default folder nowhere to be;
  // the "no default folder" case relies on this.
  system.folders.account = []() -> std::optional<fs::path> { return std::nullopt; };
  return system;
}

class WriteUpdateLogTest : public ::testing::Test {
 protected:
  LogOutcome WriteTo(const LogDestination& destination,
                     const UpdateRecord& record = SampleRecord()) {
    // The environment here is empty, so a test that wants a working default folder has to call
    // WriteUpdateLog with its own system.
    return WriteUpdateLog(record, destination, TestSystem());
  }

  TempFolder temp;
};

TEST_F(WriteUpdateLogTest, WritesTheTextIntoANewFileNamedByTheTime) {
  // None of these three levels exists yet, so the write has to make them all.
  const fs::path folder = temp.path() / "state" / "selkin-update" / "logs";
  const LogOutcome outcome = WriteTo(LogDestination::Folder(folder));
  ASSERT_EQ(outcome.kind, LogOutcome::Kind::kWritten) << outcome.failure;
  EXPECT_EQ(outcome.path, folder / "2027-01-05_14-03-22.log");
  EXPECT_EQ(ReadWhole(outcome.path), FormatUpdateLog(SampleRecord(), ToUtc));
#ifndef _WIN32
  // Every folder it made is the user's alone, and so is the log.
  for (const fs::path& made :
       {temp.path() / "state", temp.path() / "state" / "selkin-update", folder}) {
    struct stat status {};
    ASSERT_EQ(stat(made.c_str(), &status), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions, which must match
    // exactly.
    EXPECT_EQ(status.st_mode & 0777, 0700u) << made;
  }
  struct stat status {};
  ASSERT_EQ(stat(outcome.path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
#endif
}

TEST_F(WriteUpdateLogTest, TakesTheNextNameWhenOneIsTaken) {
  // Both writes carry the same record time and so want the same name; the numbering of later ones
  // starts at 2.
  const LogOutcome first = WriteTo(LogDestination::Folder(temp.path()));
  const LogOutcome second = WriteTo(LogDestination::Folder(temp.path()));
  ASSERT_EQ(second.kind, LogOutcome::Kind::kWritten) << second.failure;
  EXPECT_EQ(first.path.filename(), "2027-01-05_14-03-22.log");
  EXPECT_EQ(second.path.filename(), "2027-01-05_14-03-22-2.log");
}

// One file per radio of a bench, each named with its port; ports whose names
// come out alike still get a file each.
TEST_F(WriteUpdateLogTest, NamesABenchLogWithItsPort) {
  std::vector<std::string> names;
  // Only the part after the last slash reaches the file name: the two ttyUSB0 ports therefore
  // collide and the second gets "-2", while "../../escape" becomes "escape" and stays in the
  // folder. The log's text still gives the port in full.
  for (const char* port : {"COM5", "/dev/ttyUSB0", "/dev/other/ttyUSB0", "../../escape"}) {
    UpdateRecord record = SampleRecord(0, port);
    record.header.bench = true;
    const LogOutcome outcome = WriteTo(LogDestination::Folder(temp.path()), record);
    ASSERT_EQ(outcome.kind, LogOutcome::Kind::kWritten) << outcome.failure;
    EXPECT_EQ(outcome.path.parent_path(), temp.path());
    names.push_back(outcome.path.filename().string());
    EXPECT_THAT(ReadWhole(outcome.path), HasSubstr("Port:           " + std::string(port) + "\n"));
  }
  EXPECT_THAT(names, ::testing::ElementsAre(
                         "2027-01-05_14-03-22_COM5.log", "2027-01-05_14-03-22_ttyUSB0.log",
                         "2027-01-05_14-03-22_ttyUSB0-2.log", "2027-01-05_14-03-22_escape.log"));
}

TEST_F(WriteUpdateLogTest, KeepsTheFolderToItsLast50Logs) {
  // 55 old logs and the new one make 56, so six must go: minutes 00 to 05. Minutes 06 to 54 are 49
  // logs, and the new one makes 50.
  for (int n = 0; n < 55; ++n) {
    char name[40];
    std::snprintf(name, sizeof name, "2027-01-04_10-%02d-00.log", n);
    WriteWhole(temp.path() / name, "old");
  }
  WriteWhole(temp.path() / "mine.txt", "not a log");
  const LogOutcome outcome = WriteTo(LogDestination::Folder(temp.path()));
  ASSERT_EQ(outcome.kind, LogOutcome::Kind::kWritten) << outcome.failure;
  std::size_t logs = 0;
  for (const auto& entry : fs::directory_iterator(temp.path())) {
    if (entry.path().extension() == ".log") ++logs;
  }
  EXPECT_EQ(logs, 50u);
  EXPECT_TRUE(fs::exists(outcome.path));
  EXPECT_TRUE(fs::exists(temp.path() / "mine.txt"));
  // Minutes 05 and 06 are the two sides of the cut, so removing one log too many or too few fails
  // here.
  EXPECT_FALSE(fs::exists(temp.path() / "2027-01-04_10-05-00.log"));
  EXPECT_TRUE(fs::exists(temp.path() / "2027-01-04_10-06-00.log"));
}

TEST_F(WriteUpdateLogTest, WritesAFileTheUserNamedAsItIs) {
  const fs::path file = temp.path() / "my run.txt";
  // The old content is long so that a tail left behind by writing over it would show in the
  // comparison below. Unlike in a folder, a taken name is replaced, not numbered.
  WriteWhole(file, std::string(100000, 'x'));
  const LogOutcome outcome = WriteTo(LogDestination::File(file));
  ASSERT_EQ(outcome.kind, LogOutcome::Kind::kWritten) << outcome.failure;
  EXPECT_EQ(outcome.path, file);
  EXPECT_EQ(ReadWhole(file), FormatUpdateLog(SampleRecord(), ToUtc));
}

TEST_F(WriteUpdateLogTest, WritesNothingForNoLog) {
  const LogOutcome outcome = WriteTo(LogDestination::None());
  EXPECT_EQ(outcome.kind, LogOutcome::Kind::kNoLog);
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST_F(WriteUpdateLogTest, FindsTheDefaultFolderAndMakesIt) {
#ifdef _WIN32
  const LogSystem system = [&] {
    LogSystem s = TestSystem({{"LOCALAPPDATA", temp.path() / "Local"}});
    return s;
  }();
  const fs::path folder = temp.path() / "Local" / "Selkin Update" / "logs";
#else
  // WriteTo is bypassed for this variable's sake; the folders below it are not made beforehand.
  const LogSystem system = TestSystem({{"XDG_STATE_HOME", temp.path() / "state"}});
  const fs::path folder = temp.path() / "state" / "selkin-update" / "logs";
#endif
  const LogOutcome outcome =
      WriteUpdateLog(SampleRecord(), LogDestination::DefaultFolder(), system);
  ASSERT_EQ(outcome.kind, LogOutcome::Kind::kWritten) << outcome.failure;
  EXPECT_EQ(outcome.path, folder / "2027-01-05_14-03-22.log");
}

// What the user reads when the log cannot be written: which file or folder, and why.
TEST_F(WriteUpdateLogTest, SaysWhyALogCannotBeWritten) {
  const fs::path file = temp.path() / "a-file";
  WriteWhole(file, "in the way");
  struct Case {
    const char* name;
    LogDestination destination;
    std::string says;
  };
  // Under a folder destination the message names the file in the way, not the folder asked for. A
  // named file's missing parent is not created. /dev/full opens normally and fails only once data
  // is written, so it covers errors that come after the opening.
  const std::vector<Case> cases = {
      // A path under a regular file fails for root too, where permission bits do not.
      {"folder under a file", LogDestination::Folder(file / "logs"),
       PathText(file) + " is not a folder."},
      {"named file in a missing folder", LogDestination::File(temp.path() / "missing" / "run.log"),
       PathText(temp.path() / "missing" / "run.log") + ": "},
      {"no default folder", LogDestination::DefaultFolder(), "could not be written: "},
#ifndef _WIN32
      {"full disk", LogDestination::File("/dev/full"),
       "could not be written to /dev/full: No space left on device."},
#endif
  };
  for (const Case& c : cases) {
    const LogOutcome outcome = WriteTo(c.destination);
    EXPECT_EQ(outcome.kind, LogOutcome::Kind::kNotWritten) << c.name;
    EXPECT_THAT(outcome.failure, StartsWith("The update log could not be written")) << c.name;
    EXPECT_THAT(outcome.failure, HasSubstr(c.says)) << c.name;
  }
  // The failed attempts must leave the file in the way as it was.
  EXPECT_EQ(ReadWhole(file), "in the way");
}

#ifndef _WIN32
// A link planted where the log would go is not followed: the log takes the next name.
TEST_F(WriteUpdateLogTest, NeverWritesThroughALinkAtItsName) {
  const fs::path target = temp.path() / "target";
  WriteWhole(target, "untouched");
  fs::create_directory(temp.path() / "logs");
  // The link leads to an existing file, so a writer that followed it would succeed and overwrite
  // "untouched".
  fs::create_symlink(target, temp.path() / "logs" / "2027-01-05_14-03-22.log");
  const LogOutcome outcome = WriteTo(LogDestination::Folder(temp.path() / "logs"));
  ASSERT_EQ(outcome.kind, LogOutcome::Kind::kWritten) << outcome.failure;
  EXPECT_EQ(outcome.path.filename(), "2027-01-05_14-03-22-2.log");
  EXPECT_EQ(ReadWhole(target), "untouched");
}

// A FIFO nobody reads would keep the writer waiting for ever.
TEST_F(WriteUpdateLogTest, RefusesAPipeWithoutAReader) {
  const fs::path fifo = temp.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing normally blocks until a reader comes, so a regression here would
  // hang the test instead of failing it.
  const LogOutcome outcome = WriteTo(LogDestination::File(fifo));
  EXPECT_EQ(outcome.kind, LogOutcome::Kind::kNotWritten);
  EXPECT_THAT(outcome.failure, HasSubstr("nothing reads from it"));
}
#endif

}  // namespace
}  // namespace selkin::test
