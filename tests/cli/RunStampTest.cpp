/*
 * Checks the time text and the id given to a run. Fixed instants are compared with their exact
 * text, while ids, which differ on each call, are checked by shape and then for repeats. The shape
 * matcher is first shown to reject three near misses, so that its yes means something.
 */
#include "cli/record/RunStamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <string_view>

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
  // The last case is 2^31 seconds after 1970, one more than a signed 32-bit count holds.
  for (const auto& c : cases) EXPECT_EQ(IsoUtcTime(c.when), c.text);
}

// xxxxxxxx-xxxx-4xxx-Yxxx-xxxxxxxxxxxx: lower-case hex, version 4, variant Y in
// 8, 9, a, b. (GCC 12's <regex> warns wrongly under the sanitizers.)
bool IsVersion4Uuid(const std::string& id) {
  const std::string_view shape = "xxxxxxxx-xxxx-4xxx-Yxxx-xxxxxxxxxxxx";
  // Equal lengths keep shape[i] in range below.
  if (id.size() != shape.size()) return false;
  const std::string_view hex = "0123456789abcdef";
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    switch (shape[i]) {
      case 'x':
        if (hex.find(c) == std::string_view::npos) return false;
        break;
      case 'Y':
        if (std::string_view("89ab").find(c) == std::string_view::npos) return false;
        break;
      default:
        // The dashes and the version digit 4 stand for themselves.
        if (c != shape[i]) return false;
    }
  }
  return true;
}

TEST(RunStampTest, RunIdsAreVersion4UuidsAndDiffer) {
  EXPECT_FALSE(IsVersion4Uuid("1b4e28ba-2fa1-3d2e-883f-0016d3cca427"));  // version 3
  EXPECT_FALSE(IsVersion4Uuid("1b4e28ba-2fa1-4d2e-c83f-0016d3cca427"));  // variant
  EXPECT_FALSE(IsVersion4Uuid("1B4E28BA-2FA1-4D2E-883F-0016D3CCA427"));  // upper case
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string id = NewRunId();
    EXPECT_TRUE(IsVersion4Uuid(id)) << id;
    seen.insert(id);
  }
  // A set drops duplicates, so one repeated id would leave 99.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace selkin
