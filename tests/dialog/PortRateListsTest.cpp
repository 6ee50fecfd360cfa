// The dialog's lists and rate mask as a run of probes leaves them: every probe
// rebuilds the mask, and the rate list too when it could read the port's settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dialog/PortRateLists.h"
#include "serial/PortTables.h"

namespace selkin {
namespace {

using Lines = std::vector<std::string>;

constexpr std::uint32_t kAllFlags =
    BAUD_115200 | BAUD_57600 | BAUD_38400 | BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400;
constexpr std::uint32_t kFrom9600 = BAUD_9600 | BAUD_4800 | BAUD_2400;
const Lines kAllRates{"Auto", "115200", "57600", "38400", "19200", "9600", "4800", "2400"};
const Lines kRatesFrom9600{"Auto", "9600", "4800", "2400"};

PortProbe Took(const char* name, std::uint32_t mask) {
  return {name, ProbeOutcome::kTookRate, mask};
}
PortProbe Found(const char* name, ProbeOutcome outcome) {
  return {name, outcome, 0};
}

TEST(PortRateListsTest, DiscoveryLeavesWhatTheLastProbeLeft) {
  struct Case {
    const char* what;
    std::vector<PortProbe> probes;
    bool usable;
    Lines ports;
    Lines rates;
    std::uint32_t mask;
  };
  const Case cases[] = {
      {"the last port is slower",
       {Took("COM2", kAllFlags), Took("COM6", kFrom9600)},
       true,
       {"COM2", "COM6"},
       kRatesFrom9600,
       kFrom9600},
      {"the last port takes no rate",
       {Took("COM2", kAllFlags), Found("COM4", ProbeOutcome::kNoRate)},
       true,
       {"COM2"},
       {},
       0},
      // Its settings could not be read: the rate list is the port's before,
      // but there is nothing to start an update with.
      {"the last port's settings unreadable",
       {Took("COM2", kAllFlags), Found("COM4", ProbeOutcome::kSettingsUnreadable)},
       true,
       {"COM2"},
       kAllRates,
       0},
      // A port that did not open was never probed.
      {"the last port did not open",
       {Took("COM2", kFrom9600), Found("COM4", ProbeOutcome::kNotOpened)},
       true,
       {"COM2"},
       kRatesFrom9600,
       kFrom9600},
      {"none usable", {Found("COM1", ProbeOutcome::kNoRate)}, false, {}, {}, 0},
      {"nothing opened", {}, false, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PortRateLists lists;
    EXPECT_EQ(lists.TakeDiscovery(c.probes), c.usable);
    EXPECT_EQ(lists.PortNames(), c.ports);
    EXPECT_EQ(lists.RateNames(), c.rates);
    EXPECT_EQ(lists.RateMask(), c.mask);
  }
}

TEST(PortRateListsTest, AProbeRebuildsTheRateListOnlyWhenItReadTheSettings) {
  struct Step {
    PortProbe probe;
    bool rebuilt;
    Lines rates;
    std::uint32_t mask;
  };
  const Step steps[] = {
      {Took("COM1", kAllFlags), true, kAllRates, kAllFlags},
      {Found("COM3", ProbeOutcome::kNotOpened), false, kAllRates, 0},
      {Took("COM3", kFrom9600), true, kRatesFrom9600, kFrom9600},
      {Found("COM3", ProbeOutcome::kSettingsUnreadable), false, kRatesFrom9600, 0},
      {Found("COM3", ProbeOutcome::kNoRate), true, {}, 0},
      {Took("COM1", BAUD_2400), true, {"Auto", "2400"}, BAUD_2400},
  };
  PortRateLists lists;
  ASSERT_TRUE(lists.TakeDiscovery({Took("COM1", kAllFlags), Took("COM3", kAllFlags)}));
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(n++);
    EXPECT_EQ(lists.TakeProbe(step.probe), step.rebuilt);
    EXPECT_EQ(lists.RateNames(), step.rates);
    EXPECT_EQ(lists.RateMask(), step.mask);
    // The port list is discovery's alone.
    EXPECT_EQ(lists.PortNames(), (Lines{"COM1", "COM3"}));
  }
}

TEST(PortRateListsTest, EntriesAreLookedUpByTheWindowsSelection) {
  const Lines list{"COM1", "COM3"};
  EXPECT_EQ(PortRateLists::EntryAt(list, 0), "COM1");
  EXPECT_EQ(PortRateLists::EntryAt(list, 1), "COM3");
  EXPECT_EQ(PortRateLists::EntryAt(list, -1), "");
  EXPECT_EQ(PortRateLists::EntryAt(list, 2), "");
  EXPECT_EQ(PortRateLists::EntryAt({}, 0), "");
}

}  // namespace
}  // namespace selkin
