#include "cli/terminal/QueuedOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "StoppableBuffer.h"

namespace selkin {
namespace {

// While the output is stopped every write returns at once, and past the
// capacity whole writes are dropped; once it goes again, what was kept comes
// out in order, followed by how many writes were dropped.
TEST(QueuedOutputTest, WritesNeverWaitForAStoppedOutputAndOverflowIsCounted) {
  StoppableBuffer gate;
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
  OutputPatience unbounded;
  EXPECT_TRUE(queued.Finish(unbounded));
  EXPECT_EQ(gate.Text(),
            "first\nabcde\nfghij\n"
            "selkin-flash: 2 lines of the trace were dropped: the output was not being read\n");
  queued.Stream() << "after the end\n";  // dropped, and not waited for
  EXPECT_EQ(gate.Text().find("after"), std::string::npos);
}

// A target that cannot be written is said once on the failures' stream, however
// many writes fail; with no stream given nothing is said.
TEST(QueuedOutputTest, AnOutputThatCannotBeWrittenIsSaidOnce) {
  std::ostringstream failures;
  std::ostream broken(nullptr);  // every write fails
  QueuedOutput queued(
      broken, "lines of the record",
      QueuedOutput::FailureNote{&failures, "the JSON record", "; the update goes on"});
  for (int i = 0; i < 3; ++i) queued.Stream() << "line " << i << '\n' << std::flush;
  OutputPatience unbounded;
  EXPECT_TRUE(queued.Finish(unbounded));
  EXPECT_EQ(failures.str(),
            "selkin-flash: the JSON record cannot be written; the update goes on\n");

  std::ostream alsoBroken(nullptr);
  QueuedOutput silent(alsoBroken, "lines of the trace");
  silent.Stream() << "lost\n" << std::flush;
  EXPECT_TRUE(silent.Finish(unbounded));
}

// An outcome must not be lost: diverted, what the target refuses goes to the
// failures' stream after the one line that says so, every piece of it.
TEST(QueuedOutputTest, WhatCannotBeWrittenMayGoToTheFailuresStreamInstead) {
  std::ostringstream failures;
  std::ostream broken(nullptr);
  QueuedOutput queued(broken, "lines of the outcome",
                      QueuedOutput::FailureNote{&failures, "the outcome on standard output",
                                                "; here it is instead:", true});
  EXPECT_FALSE(queued.WriteFailed());
  queued.Stream() << "Completed!\n" << std::flush;
  queued.Stream() << "Time taken: 1 s\n";
  OutputPatience unbounded;
  EXPECT_TRUE(queued.Finish(unbounded));
  EXPECT_TRUE(queued.WriteFailed());
  EXPECT_EQ(failures.str(),
            "selkin-flash: the outcome on standard output cannot be written; here it is "
            "instead:\nCompleted!\nTime taken: 1 s\n");

  std::ostringstream fine;
  QueuedOutput written(fine, "lines of the outcome",
                       QueuedOutput::FailureNote{&failures, "the outcome", "", true});
  written.Stream() << "Completed!\n";
  EXPECT_TRUE(written.Finish(unbounded));
  EXPECT_FALSE(written.WriteFailed());
  EXPECT_EQ(fine.str(), "Completed!\n");
}

// An output that stays stopped holds Finish only as long as the patience allows.
TEST(QueuedOutputTest, FinishGivesUpOnAStoppedOutputWhenAsked) {
  // Never destroyed: the writer left behind finishes its write into them, and
  // nothing orders its end before the end of the process.
  static auto* const gate = new StoppableBuffer;
  static auto* const target = new std::ostream(gate);
  gate->Stop();
  {
    QueuedOutput queued(*target, "lines");
    queued.Stream() << "stuck\n";
    ASSERT_TRUE(gate->WaitForBlockedWriter());
    WakeSignal stop;
    stop.Notify();
    OutputPatience noGrace(stop, std::chrono::milliseconds(0));
    EXPECT_FALSE(queued.Finish(noGrace));
  }
  // Let go, the writer left behind ends its write on its own.
  gate->Go();
  EXPECT_TRUE(gate->WaitForText("stuck\n"));
}

TEST(QueuedOutputTest, WritesFromSeveralThreadsArriveWhole) {
  std::ostringstream target;
  QueuedOutput queued(target, "lines");
  std::thread other([&] {
    for (int i = 0; i < 500; ++i) queued.Stream().write("bbbbbbbb\n", 9);
  });
  for (int i = 0; i < 500; ++i) queued.Stream().write("aaaaaaaa\n", 9);
  other.join();
  OutputPatience unbounded;
  ASSERT_TRUE(queued.Finish(unbounded));
  std::istringstream lines(target.str());
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_TRUE(line == "aaaaaaaa" || line == "bbbbbbbb") << line;
  }
  EXPECT_EQ(count, 1000);
}

}  // namespace
}  // namespace selkin
