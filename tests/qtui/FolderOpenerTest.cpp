// The Linux window's way to the file manager, against stand-ins for xdg-open:
// shell scripts that tell what they were started with and end as told.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../updatelog/TempFolder.h"
#include "qtui/FolderOpener_linux.h"

namespace selkin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The reports an opener makes, from its threads.
class Reports {
 public:
  FolderOpener::Report Taker() {
    return [this](const std::string& why) {
      std::lock_guard<std::mutex> lock(mutex_);
      said_.push_back(why);
      changed_.notify_all();
    };
  }
  // The first report, once one has come; nothing after a generous while.
  std::optional<std::string> First() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, 20s, [this] { return !said_.empty(); })) return std::nullopt;
    return said_.front();
  }
  std::vector<std::string> All() {
    std::lock_guard<std::mutex> lock(mutex_);
    return said_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> said_;
};

fs::path Script(const fs::path& folder, const std::string& name, const std::string& body) {
  const fs::path file = folder / name;
  test::WriteWhole(file, "#!/bin/sh\n" + body);
  chmod(file.c_str(), 0755);
  return file;
}

// Waits until `file` holds a whole report (its last line "end").
std::string WaitForReport(const fs::path& file) {
  for (int look = 0; look < 2000; ++look) {
    const std::string text = test::ReadWhole(file);
    if (text.size() >= 4 && text.compare(text.size() - 4, 4, "end\n") == 0) return text;
    std::this_thread::sleep_for(10ms);
  }
  return {};
}

// Waits until process `pid` has been reaped (a zombie still has its entry).
bool Reaped(pid_t pid) {
  const fs::path entry = "/proc/" + std::to_string(pid);
  for (int look = 0; look < 2000; ++look) {
    if (!fs::exists(entry)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

std::string LineAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return {};
  const std::size_t from = at + label.size();
  return text.substr(from, text.find('\n', from) - from);
}

// Started as the file manager should be: the folder as one argument (no shell
// splits it), nothing to read, none of this program's descriptors, a session
// of its own; not waited for, yet reaped once it ends, and a success is no news.
TEST(FolderOpenerTest, StartsXdgOpenOnTheFolderAloneAndReapsIt) {
  test::TempFolder temp;
  const fs::path report = temp.path() / "report";
  const fs::path opener =
      Script(temp.path(), "xdg-open",
             "out='" + report.string() +
                 "'\n"
                 "{ echo \"pid $$\"\n"
                 "  echo \"args $#\"\n"
                 "  echo \"folder $1\"\n"
                 "  echo \"stdin $(readlink /proc/$$/fd/0)\"\n"
                 "  for fd in /proc/$$/fd/*; do echo \"fd $(readlink $fd)\"; done\n"
                 "  echo \"session $(cut -d ' ' -f 6 /proc/$$/stat)\"\n"
                 "  echo end; } > \"$out.tmp\"\n"
                 "mv \"$out.tmp\" \"$out\"\n");
  // A descriptor of the program's own, as a serial port or the lock would be.
  const fs::path heldFile = temp.path() / "held";
  test::WriteWhole(heldFile, "");
  const int held = open(heldFile.c_str(), O_RDONLY);
  ASSERT_GE(held, 3);
  const fs::path folder = temp.path() / "Selkin Update" / "logs; echo oops";

  // By PATH, as the window starts it.
  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath != nullptr ? oldPath : "";
  setenv("PATH", (temp.path().string() + ":" + savedPath).c_str(), 1);
  Reports reports;
  std::string said;
  {
    FolderOpener opening;
    said = opening.Open(folder, reports.Taker());
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(said, "");
    const std::string text = WaitForReport(report);
    ASSERT_FALSE(text.empty()) << "the stand-in never ran";
    EXPECT_EQ(LineAfter(text, "args "), "1");
    EXPECT_EQ(LineAfter(text, "folder "), folder.string());
    EXPECT_EQ(LineAfter(text, "stdin "), "/dev/null");
    EXPECT_EQ(text.find("fd " + heldFile.string() + "\n"), std::string::npos) << text;
    const std::string pid = LineAfter(text, "pid ");
    EXPECT_EQ(LineAfter(text, "session "), pid) << "a session of its own";
    EXPECT_NE(pid, std::to_string(getsid(0)));
    EXPECT_TRUE(Reaped(static_cast<pid_t>(std::stoi(pid)))) << "left a zombie";
  }
  close(held);
  EXPECT_TRUE(reports.All().empty());
}

struct Ending {
  const char* name;
  std::string body;  // how the stand-in ends
  std::string report;
};

// A failure soon after the start is told to the report, on the opener's thread.
TEST(FolderOpenerTest, XdgOpensFailureIsToldInWords) {
  const Ending rows[] = {
      {"no program for folders", "exit 3\n", "xdg-open found no program to open a folder with"},
      {"the file manager failed", "exit 4\n", "the file manager could not open it"},
      {"no such folder", "exit 2\n", "xdg-open found no such folder"},
      {"another status", "exit 9\n", "xdg-open ended with status 9"},
      {"killed", "kill -TERM $$\n", "xdg-open was ended by signal 15"},
  };
  for (const Ending& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempFolder temp;
    const fs::path opener = Script(temp.path(), "xdg-open", row.body);
    Reports reports;
    FolderOpener opening(opener.string());
    EXPECT_EQ(opening.Open(temp.path(), reports.Taker()), "");
    EXPECT_EQ(reports.First(), row.report);
  }
}

// What keeps xdg-open from starting at all is said at once.
TEST(FolderOpenerTest, AnOpenerThatCannotStartIsSaidAtOnce) {
  test::TempFolder temp;
  Reports reports;
  FolderOpener missing((temp.path() / "xdg-open").string());
  EXPECT_EQ(missing.Open(temp.path(), reports.Taker()),
            "xdg-open was not found (it comes with xdg-utils)");
  const fs::path notRunnable = temp.path() / "not-runnable" / "xdg-open";
  fs::create_directories(notRunnable.parent_path());
  test::WriteWhole(notRunnable, "#!/bin/sh\nexit 0\n");
  FolderOpener refused(notRunnable.string());
  EXPECT_EQ(refused.Open(temp.path(), reports.Taker()),
            "xdg-open could not be started (Permission denied)");
  EXPECT_TRUE(reports.All().empty());
}

// An end after the watch is the file manager's, and an opener that has gone
// reports nothing, whenever xdg-open ends.
TEST(FolderOpenerTest, LateEndsAndEndsAfterTheOpenerAreNoNews) {
  test::TempFolder temp;
  const fs::path pidFile = temp.path() / "pid";
  const fs::path gate = temp.path() / "gate";
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
  const fs::path opener =
      Script(temp.path(), "xdg-open",
             "echo $$ > '" + pidFile.string() + ".tmp'; mv '" + pidFile.string() + ".tmp' '" +
                 pidFile.string() + "'\nread line < '" + gate.string() + "'\nexit 3\n");
  const auto waitForPid = [&] {
    for (int look = 0; look < 2000 && !fs::exists(pidFile); ++look) {
      std::this_thread::sleep_for(10ms);
    }
    const pid_t pid = static_cast<pid_t>(std::atoi(test::ReadWhole(pidFile).c_str()));
    fs::remove(pidFile);
    return pid;
  };
  const auto openGate = [&] { std::ofstream(gate) << "go\n"; };

  Reports reports;
  {
    FolderOpener watchedBriefly(opener.string(), 0ms);
    EXPECT_EQ(watchedBriefly.Open(temp.path(), reports.Taker()), "");
    const pid_t pid = waitForPid();
    openGate();
    EXPECT_TRUE(Reaped(pid));
  }
  {
    auto gone = std::make_unique<FolderOpener>(opener.string());
    EXPECT_EQ(gone->Open(temp.path(), reports.Taker()), "");
    const pid_t pid = waitForPid();
    gone.reset();
    openGate();
    EXPECT_TRUE(Reaped(pid));
  }
  EXPECT_TRUE(reports.All().empty());
}

}  // namespace
}  // namespace selkin
