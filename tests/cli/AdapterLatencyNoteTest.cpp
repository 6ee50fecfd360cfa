/*
 * Checks when AdapterLatencyNote tells the user about a serial adapter's latency timer, and what
 * it says. A Fixture puts the note in front of a fake port and points it at a temporary directory
 * in place of sysfs. Each test writes the timer file first, then opens the port through the driver
 * and looks at the collected notes.
 */
#include "cli/port/AdapterLatencyNote.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/NullSerialDriver.h"

namespace selkin {
namespace {

namespace fs = std::filesystem;

// Opens succeed or fail as told; nothing else is used.
class OpenOnlyPort final : public test::NullSerialDriver {
 public:
  bool openWorks = true;
  // The 7 only has to differ from INVALID_HANDLE_VALUE.
  PortHandle OpenPort(const char*, bool) override { return openWorks ? 7 : INVALID_HANDLE_VALUE; }
};

// sysfs as far as the note looks: the terminal's device and its latency_timer.
class LatencySysfs {
 public:
  LatencySysfs() {
    // mkdtemp writes the final name over the X's in place, so it needs a string it may change.
    std::string pattern = (fs::temp_directory_path() / "selkin-latency-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::create_directories(Device());
  }
  ~LatencySysfs() {
    // With an error_code remove_all reports failure without throwing a filesystem error, which
    // must not leave a destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path Device() const { return root_ / "class" / "tty" / "ttyUSB0" / "device"; }
  void SetTimer(const std::string& text) const {
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before a port is opened.
    std::ofstream(Device() / "latency_timer") << text;
  }
  std::string Root() const { return root_.string(); }

 private:
  fs::path root_;
};

struct Fixture {
  LatencySysfs sysfs;
  OpenOnlyPort port;
  std::vector<std::string> notes;
  // Declared last because it uses the three members above, which are built before it. The callback
  // holds `this`, so a Fixture must stay where it was made.
  AdapterLatencyNote driver{port, "/dev/ttyUSB0",
                            [this](const std::string& text) { notes.push_back(text); },
                            sysfs.Root()};
};

TEST(AdapterLatencyNoteTest, TellsOnceWhenTheTimerIsAboveOneMillisecond) {
  Fixture f;
  f.sysfs.SetTimer("16\n");
  EXPECT_NE(f.driver.OpenPort("COM1", true), INVALID_HANDLE_VALUE);
  EXPECT_TRUE(f.notes.empty()) << "a probe is no update";

  // The probe before it did not use up the single note: the first real open still tells it.
  EXPECT_NE(f.driver.OpenPort("COM1", false), INVALID_HANDLE_VALUE);
  ASSERT_EQ(f.notes.size(), 1u);
  EXPECT_NE(f.notes[0].find("up to 16 ms"), std::string::npos) << f.notes[0];
  const std::string lower = "echo 1 > " + (f.sysfs.Device() / "latency_timer").string();
  EXPECT_NE(f.notes[0].find(lower), std::string::npos) << f.notes[0];

  EXPECT_NE(f.driver.OpenPort("COM1", false), INVALID_HANDLE_VALUE);
  EXPECT_EQ(f.notes.size(), 1u) << "said once";
}

TEST(AdapterLatencyNoteTest, SaysNothingWhereTheTimerIsLowOrUnknown) {
  const struct {
    const char* timer;  // nullptr: no latency_timer file
    // 1 is the highest value that stays silent, and "x" is no number. The 16 would be told, but
    // not when the open fails.
    bool openWorks;
  } rows[] = {{"1\n", true}, {"0\n", true}, {nullptr, true}, {"16\n", false}, {"x\n", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.timer != nullptr ? row.timer : "(none)");
    // A new fixture for each row, since a driver that had already told its note would be silent
    // for that reason alone.
    Fixture f;
    if (row.timer != nullptr) f.sysfs.SetTimer(row.timer);
    f.port.openWorks = row.openWorks;
    f.driver.OpenPort("COM1", false);
    EXPECT_TRUE(f.notes.empty());
  }
}

}  // namespace
}  // namespace selkin
