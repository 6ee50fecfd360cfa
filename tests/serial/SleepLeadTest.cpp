#include "serial/SleepLead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "serial/LineSleep.h"

namespace selkin {
namespace {

using std::chrono::microseconds;
using std::chrono::nanoseconds;

// The lead is the least lateness of the last full window, never more than
// kMaxLead; a sleep that woke early says the lead is too much.
TEST(SleepLeadTest, LeadIsTheLeastLatenessOfTheLastWindowAndNoMore) {
  struct Window {
    std::vector<nanoseconds> lateness;  // the window's first values; the rest repeat the last
    nanoseconds leadAfter;
  };
  const std::vector<Window> windows = {
      {{microseconds(40), microseconds(35), microseconds(90)}, microseconds(35)},
      {{microseconds(300), microseconds(120)}, SleepLead::kMaxLead},
      {{microseconds(30), microseconds(-5), microseconds(60)}, nanoseconds::zero()},
      {{microseconds(12)}, microseconds(12)},
  };
  SleepLead lead;
  nanoseconds before = nanoseconds::zero();  // no lead before anything was seen
  for (const Window& w : windows) {
    for (int i = 0; i < SleepLead::kWindow; ++i) {
      // The lead in force holds until the window is full.
      EXPECT_EQ(lead.Lead(), before);
      const auto at = std::min<std::size_t>(static_cast<std::size_t>(i), w.lateness.size() - 1);
      lead.Observe(w.lateness[at]);
    }
    EXPECT_EQ(lead.Lead(), w.leadAfter);
    before = w.leadAfter;
  }
}

// The real sleep, asked to end early by what it learned, still ends no more
// than the lead's bound before it was meant to.
TEST(LineSleepTest, EndsNoMoreThanItsGranularityEarly) {
  using Clock = std::chrono::steady_clock;
  ASSERT_EQ(LineSleepGranularity(), SleepLead::kMaxLead);
  nanoseconds earliest = nanoseconds::max();
  for (int i = 0; i < 3 * SleepLead::kWindow; ++i) {
    const Clock::time_point until = Clock::now() + microseconds(200);
    LineSleepUntil(until);
    earliest = std::min<nanoseconds>(earliest, Clock::now() - until);
  }
  EXPECT_GE(earliest, -SleepLead::kMaxLead);
}

}  // namespace
}  // namespace selkin
