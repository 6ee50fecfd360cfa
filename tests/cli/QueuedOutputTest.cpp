#include "cli/QueuedOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>

namespace selkin {
namespace {

using namespace std::chrono_literals;

// An output that takes nothing while it is stopped (a terminal after Ctrl-S, a
// pipe nobody reads).
class GateBuffer final : public std::streambuf {
 public:
  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  void Go() {
    std::lock_guard lock(mutex_);
    stopped_ = false;
    changed_.notify_all();
  }
  bool WaitForBlockedWriter() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return blocked_; });
  }
  std::string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 protected:
  int_type overflow(int_type ch) override {
    const char c = traits_type::to_char_type(ch);
    return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
  }
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    std::unique_lock lock(mutex_);
    blocked_ = stopped_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !stopped_; });
    blocked_ = false;
    text_.append(bytes, static_cast<std::size_t>(count));
    return count;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopped_ = false;
  bool blocked_ = false;
  std::string text_;
};

// While the output is stopped every write returns at once, and past the
// capacity whole writes are dropped; once it goes again, what was kept comes
// out in order, followed by how many writes were dropped.
TEST(QueuedOutputTest, WritesNeverWaitForAStoppedOutputAndOverflowIsCounted) {
  GateBuffer gate;
  std::ostream target(&gate);
  QueuedOutput queued(target, "lines of the trace", 12);
  gate.Stop();
  queued.Stream() << "first\n" << std::flush;
  ASSERT_TRUE(gate.WaitForBlockedWriter());
  queued.Stream() << "abcde\n";     // 6 queued
  queued.Stream() << "fghij\n";     // 12 queued: full
  queued.Stream() << "dropped\n";   // no room
  queued.Stream().write("x\n", 2);  // no room either
  gate.Go();
  const WakeSignal never;
  EXPECT_TRUE(queued.Finish(never));
  EXPECT_EQ(gate.Text(),
            "first\nabcde\nfghij\n"
            "selkin-flash: 2 lines of the trace were dropped: the output was not being read\n");
  queued.Stream() << "after the end\n";  // dropped, and not waited for
  EXPECT_EQ(gate.Text().find("after"), std::string::npos);
}

// An output that stays stopped holds Finish only until it is given up on.
TEST(QueuedOutputTest, FinishGivesUpOnAStoppedOutputWhenAsked) {
  // Outlives the test: the writer left behind finishes its write into it.
  static GateBuffer gate;
  static std::ostream target(&gate);
  gate.Stop();
  {
    QueuedOutput queued(target, "lines");
    queued.Stream() << "stuck\n";
    ASSERT_TRUE(gate.WaitForBlockedWriter());
    WakeSignal giveUp;
    giveUp.Notify();
    EXPECT_FALSE(queued.Finish(giveUp));
  }
  gate.Go();
}

TEST(QueuedOutputTest, WritesFromSeveralThreadsArriveWhole) {
  std::ostringstream target;
  QueuedOutput queued(target, "lines");
  std::thread other([&] {
    for (int i = 0; i < 500; ++i) queued.Stream().write("bbbbbbbb\n", 9);
  });
  for (int i = 0; i < 500; ++i) queued.Stream().write("aaaaaaaa\n", 9);
  other.join();
  const WakeSignal never;
  ASSERT_TRUE(queued.Finish(never));
  std::istringstream lines(target.str());
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_TRUE(line == "aaaaaaaa" || line == "bbbbbbbb") << line;
  }
  EXPECT_EQ(count, 1000);
}

}  // namespace
}  // namespace selkin
