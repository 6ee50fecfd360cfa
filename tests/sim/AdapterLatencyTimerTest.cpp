// The adapter between the line and the tool, on times given to it: when each
// byte reaches the computer.
#include "sim/AdapterLatencyTimer.h"

#include <gtest/gtest.h>

#include <vector>

namespace selkin::sim {
namespace {

using namespace std::chrono_literals;
using Clock = AdapterLatencyTimer::Clock;
using Us = std::chrono::microseconds;

// Arrival and release in microseconds after the adapter was opened.
struct Byte {
  long arrives;
  long released;
};

std::vector<long> Releases(Clock::duration latency, const std::vector<long>& arrivals) {
  const Clock::time_point opened{};
  AdapterLatencyTimer adapter(latency);
  adapter.Start(opened);
  std::vector<long> released;
  for (const long at : arrivals) {
    const AdapterLatencyTimer::Release r = adapter.Arrive(opened + Us(at));
    const long when = static_cast<long>(std::chrono::duration_cast<Us>(r.at - opened).count());
    // The earlier bytes of a packet this one filled go with it.
    for (std::size_t i = released.size() - r.earlierAlso; i < released.size(); ++i) {
      released[i] = when;
    }
    released.push_back(when);
  }
  return released;
}

TEST(AdapterLatencyTimer, ABytePassesAtTheTimeOutAfterItCame) {
  struct Row {
    const char* what;
    std::vector<Byte> bytes;
  };
  const Row rows[] = {
      {"a lone byte waits for the first time-out", {{3000, 16000}}},
      // The timer ran out at 16, 32 and 48 ms with nothing to send.
      {"after an idle line, for the time-out that follows it", {{50000, 64000}}},
      {"one just as the timer runs out waits for the next", {{16000, 32000}}},
      {"bytes of one time-out go together", {{1000, 16000}, {5000, 16000}, {15999, 16000}}},
      // The tool answers the packet at 16 ms at once: its command and the
      // answer take 12 ms on the line, and meet the time-out at 32 ms, not
      // at 16 + 12 + 16.
      {"a turn answered at once costs the latency, not its line time on top",
       {{3000, 16000}, {28000, 32000}}},
      {"a turn longer than the latency ends at the time-out after it",
       {{3000, 16000}, {50000, 64000}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<long> arrivals, want;
    for (const Byte& b : row.bytes) {
      arrivals.push_back(b.arrives);
      want.push_back(b.released);
    }
    EXPECT_EQ(Releases(16ms, arrivals), want);
  }
}

// 62 bytes fill a packet, which leaves at once; the timer starts again from it.
TEST(AdapterLatencyTimer, AFullPacketLeavesAtOnceAndStartsTheTimerAgain) {
  std::vector<long> arrivals;
  for (long i = 0; i < 64; ++i) arrivals.push_back(1000 + 87 * i);  // 115200 bit/s
  const std::vector<long> released = Releases(16ms, arrivals);
  const long full = arrivals[61];
  for (std::size_t i = 0; i < 62; ++i) EXPECT_EQ(released[i], full) << i;
  EXPECT_EQ(released[62], full + 16000);
  EXPECT_EQ(released[63], full + 16000);
}

TEST(AdapterLatencyTimer, WithoutLatencyEveryBytePassesAsItComes) {
  EXPECT_EQ(Releases(0ms, {0, 3000, 3000, 50000}), (std::vector<long>{0, 3000, 3000, 50000}));
}

TEST(AdapterLatencyTimer, AnAdapterOpenedAgainHoldsNothingAndCountsFromItsOpen) {
  AdapterLatencyTimer adapter(16ms);
  const Clock::time_point t0{};
  adapter.Start(t0);
  EXPECT_EQ(adapter.Arrive(t0 + 1ms).at, t0 + 16ms);
  adapter.Start(t0 + 20ms);
  const AdapterLatencyTimer::Release r = adapter.Arrive(t0 + 21ms);
  EXPECT_EQ(r.at, t0 + 36ms);
  EXPECT_EQ(r.earlierAlso, 0u);
}

}  // namespace
}  // namespace selkin::sim
