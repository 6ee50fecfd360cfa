/*
 * Tests the ring that keeps the newest trace lines: how many it holds and in what order, what it
 * does with a line too long for a slot, and whether a reader can look while another thread pushes.
 */
#include <gmock/gmock.h>

#include <string>
#include <thread>
#include <vector>

#include "updatelog/TraceRing.h"

namespace selkin::test {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> Numbered(std::size_t from, std::size_t to) {
  std::vector<std::string> lines;
  for (std::size_t n = from; n < to; ++n) lines.push_back("line " + std::to_string(n));
  return lines;
}

// Around the ring's size: everything while it fits, then exactly the newest 200, in order.
TEST(TraceRingTest, KeepsExactlyTheLast200LinesInOrder) {
  for (const std::size_t pushed : {0u, 1u, 199u, 200u, 201u, 399u, 1000u}) {
    TraceRing ring;
    for (std::size_t n = 0; n < pushed; ++n) ring.Push("line " + std::to_string(n));
    const std::size_t from = pushed > 200 ? pushed - 200 : 0;
    EXPECT_EQ(ring.Lines(), Numbered(from, pushed)) << pushed << " lines pushed";
    EXPECT_EQ(ring.Pushed(), pushed);
  }
}

TEST(TraceRingTest, CutsALineLongerThanASlotAndSaysSo) {
  TraceRing ring;
  const std::string fits(TraceRing::kLineCapacity, 'a');
  const std::string tooLong(TraceRing::kLineCapacity + 40, 'b');
  ring.Push(fits);
  ring.Push(tooLong);
  ring.Push("");
  // The line that fills its slot exactly gets no dots; the empty one still counts as a line.
  EXPECT_THAT(ring.Lines(),
              ElementsAre(fits, std::string(TraceRing::kLineCapacity, 'b') + "...", ""));
}

// The worker pushes while the front end looks: every line seen is whole.
TEST(TraceRingTest, ALineIsNeverSeenHalfWritten) {
  TraceRing ring;
  const std::string a(100, 'a');
  const std::string b(100, 'b');
  std::thread writer([&] {
    for (int n = 0; n < 20000; ++n) ring.Push(n % 2 == 0 ? a : b);
  });
  for (int look = 0; look < 200; ++look) {
    // The two texts differ in every character, so a line mixed from both would equal neither.
    for (const std::string& line : ring.Lines()) ASSERT_TRUE(line == a || line == b);
  }
  writer.join();
  // The count covers every push, not just the 200 lines still held.
  EXPECT_EQ(ring.Pushed(), 20000u);
  EXPECT_THAT(ring.Lines(), ::testing::SizeIs(200));
}

}  // namespace
}  // namespace selkin::test
