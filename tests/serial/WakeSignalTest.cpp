#include "serial/WakeSignal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace selkin {
namespace {

bool Raised(const WakeSignal& wake) {
  return wake.Wait(std::chrono::nanoseconds::zero());
}

// Each row: a sequence of N(otify) and C(lear), and whether the signal is
// raised after it.
TEST(WakeSignalTest, StaysRaisedFromNotifyUntilClear) {
  const struct {
    std::string steps;
    bool raised;
  } rows[] = {
      {"", false},    {"C", false},  {"N", true},     {"NC", false}, {"NNC", false},
      {"NCC", false}, {"NCN", true}, {"NCNC", false}, {"CN", true},  {"NN", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.steps);
    const WakeSignal wake;
    for (const char step : row.steps) {
      if (step == 'N') wake.Notify();
      if (step == 'C') wake.Clear();
    }
    EXPECT_EQ(Raised(wake), row.raised);
    EXPECT_EQ(Raised(wake), row.raised) << "a look leaves it as it was";
  }
}

}  // namespace
}  // namespace selkin
