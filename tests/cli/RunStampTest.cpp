#include "cli/record/RunStamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>

namespace selkin {
namespace {

TEST(RunStampTest, WallClockTimesAreIsoUtcToTheMillisecond) {
  using namespace std::chrono;
  const struct {
    sys_time<milliseconds> when;
    const char* text;
  } cases[] = {
      {sys_days{1970y / 1 / 1}, "1970-01-01T00:00:00.000Z"},
      {sys_days{2024y / 2 / 29} + 23h + 59min + 59s + 999ms, "2024-02-29T23:59:59.999Z"},
      {sys_days{2038y / 1 / 19} + 3h + 14min + 8s + 1ms, "2038-01-19T03:14:08.001Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsoUtcTime(c.when), c.text);
}

TEST(RunStampTest, RunIdsAreVersion4UuidsAndDiffer) {
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string id = NewRunId();
    EXPECT_TRUE(std::regex_match(id, uuid)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace selkin
