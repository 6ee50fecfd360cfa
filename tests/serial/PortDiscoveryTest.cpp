/*
 * Checks port probing against a fake driver whose ports are a map from name to behaviour, so no
 * serial hardware is needed. A test fills the map, calls ProbePort or ProbeAllPorts, and compares
 * the returned probes with the expected outcomes and rate masks. The driver also records the names
 * it was asked to open, which lets the tests check what was left untouched as well as what was
 * found. RateNamesOf, which turns a mask into rate names, is tested on its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "serial/PortDiscovery.h"
#include "serial/PortTables.h"
#include "support/FakeProbeDriver.h"

namespace selkin {
namespace {

using test::FakePort;
using test::FakeProbeDriver;
using test::kHeld;
using test::kNoRate;
using test::kUnreadable;
using test::TakesUpTo;
using Texts = std::vector<std::string>;

constexpr std::uint32_t kAllFlags =
    BAUD_115200 | BAUD_57600 | BAUD_38400 | BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400;
// The mask expected when 38400 is the highest rate taken: that flag and those of the four lower
// rates.
constexpr std::uint32_t kFrom38400 = BAUD_38400 | BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400;

// Covers each way a probe can end. Only kTookRate comes with a non-zero mask and makes the port
// usable; in the last case the map holds COM8 alone, so opening COM7 fails just as it does for a
// held port.
TEST(PortDiscoveryTest, AProbeTellsWhatThePortTookAndTriesNoFurther) {
  struct Case {
    const char* what;
    std::map<std::string, FakePort> ports;  // COM7 is the port probed
    ProbeOutcome outcome;
    std::uint32_t mask;
  };
  const Case cases[] = {
      {"takes 115200", {{"COM7", TakesUpTo(115200)}}, ProbeOutcome::kTookRate, kAllFlags},
      {"refuses 115200 and 57600",
       {{"COM7", TakesUpTo(38400)}},
       ProbeOutcome::kTookRate,
       kFrom38400},
      // The lower rates come with the highest one taken, untried.
      {"takes 38400 alone",
       {{"COM7", FakePort{true, true, {38400}}}},
       ProbeOutcome::kTookRate,
       kFrom38400},
      {"takes only 2400", {{"COM7", TakesUpTo(2400)}}, ProbeOutcome::kTookRate, BAUD_2400},
      {"takes no rate", {{"COM7", kNoRate}}, ProbeOutcome::kNoRate, 0},
      {"settings unreadable", {{"COM7", kUnreadable}}, ProbeOutcome::kSettingsUnreadable, 0},
      {"held by another program", {{"COM7", kHeld}}, ProbeOutcome::kNotOpened, 0},
      {"no such port", {{"COM8", TakesUpTo(115200)}}, ProbeOutcome::kNotOpened, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new driver for each case, so the list of opens holds this probe's alone.
    FakeProbeDriver driver;
    driver.ports = c.ports;
    const PortProbe probe = ProbePort(driver, "COM7");
    EXPECT_EQ(probe.portName, "COM7");
    EXPECT_EQ(probe.outcome, c.outcome);
    EXPECT_EQ(probe.rateMask, c.mask);
    EXPECT_EQ(probe.IsUsable(), c.outcome == ProbeOutcome::kTookRate);
    // One open, whatever the outcome. Failed attempts are recorded too, so this holds for the held
    // and the missing port as well.
    EXPECT_EQ(driver.opens, Texts{"COM7"});
    driver.CheckUse();
  }
}

TEST(PortDiscoveryTest, AllPortsAreProbedOnceInTableOrder) {
  FakeProbeDriver driver;
  // The map sorts its keys as text, COM10 before COM3 and COM9, so the order expected below can't
  // come from the map. COM3 is held and drops out, while COM9 and COM10 open and are listed
  // although neither yields a rate.
  driver.ports = {{"COM12", TakesUpTo(115200)}, {"COM3", kHeld},
                  {"COM10", kNoRate},           {"COM9", kUnreadable},
                  {"COM1", TakesUpTo(38400)},   {"COM16", TakesUpTo(9600)}};
  const std::vector<PortProbe> probes = ProbeAllPorts(driver);

  // Every port that opened, in table order ("COM10" after "COM9"), whatever it took.
  Texts names;
  for (const PortProbe& probe : probes) names.push_back(probe.portName);
  EXPECT_EQ(names, (Texts{"COM1", "COM9", "COM10", "COM12", "COM16"}));
  // Stops the test here if the count is off, since the lines below index the vector.
  ASSERT_EQ(probes.size(), 5u);
  EXPECT_EQ(probes[0].outcome, ProbeOutcome::kTookRate);
  EXPECT_EQ(probes[0].rateMask, kFrom38400);
  EXPECT_EQ(probes[1].outcome, ProbeOutcome::kSettingsUnreadable);
  EXPECT_EQ(probes[2].outcome, ProbeOutcome::kNoRate);
  EXPECT_EQ(probes[3].rateMask, kAllFlags);
  EXPECT_EQ(probes[4].rateMask, BAUD_9600 | BAUD_4800 | BAUD_2400);

  // Every name in the table is tried, including those that are held or don't exist.
  EXPECT_EQ(driver.opens, Texts(std::begin(g_portNames), std::end(g_portNames)));
  driver.CheckUse();

  // With no ports at all the full table is still walked, and the result is empty rather than an
  // error.
  FakeProbeDriver none;
  EXPECT_TRUE(ProbeAllPorts(none).empty());
  EXPECT_EQ(none.opens.size(), static_cast<std::size_t>(kPortNameCount));
}

// The console, a login's terminal and a port another program holds or has
// locked are not even opened: a probe would change the line under them.
TEST(PortDiscoveryTest, PortsTheDriverSaysToLeaveAloneAreNeitherOpenedNorListed) {
  FakeProbeDriver driver;
  // The four reserved ports would all take 115200 if probed, so only the reservation can keep them
  // out of the result.
  driver.ports = {{"COM1", TakesUpTo(115200)},
                  {"COM2", TakesUpTo(115200)},
                  {"COM3", TakesUpTo(115200)},
                  {"COM4", TakesUpTo(115200)},
                  {"COM5", TakesUpTo(57600)}};
  // The four entries cover a console without a holder, a login, a holder that has the port open,
  // and one known from its lock file.
  driver.reserved = {{"COM1", {PortState::kConsole, {}}},
                     {"COM2", {PortState::kLogin, {312, "agetty", false}}},
                     {"COM3", {PortState::kBusy, {977, "ModemManager", false}}},
                     {"COM4", {PortState::kBusy, {1200, "minicom", true}}}};
  const std::vector<PortProbe> probes = ProbeAllPorts(driver);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].portName, "COM5");
  EXPECT_EQ(driver.reservationLooks, 1) << "one look at the system for all sixteen";
  for (const std::string& opened : driver.opens) {
    EXPECT_TRUE(opened != "COM1" && opened != "COM2" && opened != "COM3" && opened != "COM4")
        << opened << " was opened";
  }
  // Sixteen names less the four reserved: the twelve others are tried, though only COM5 exists
  // among them.
  EXPECT_EQ(driver.opens.size(), static_cast<std::size_t>(kPortNameCount - 4));
  driver.CheckUse();
}

// Names come out by walking the rate table, so bits that match no entry, such as 0x1, add nothing,
// and an empty mask gives an empty list.
TEST(PortDiscoveryTest, RateNamesFollowTheTableHighestFirst) {
  const std::pair<std::uint32_t, Texts> cases[] = {
      {kAllFlags, {"115200", "57600", "38400", "19200", "9600", "4800", "2400"}},
      {kFrom38400, {"38400", "19200", "9600", "4800", "2400"}},
      // Table order, not the order of the flags' values (BAUD_57600 is the larger).
      {BAUD_2400 | BAUD_57600 | BAUD_115200, {"115200", "57600", "2400"}},
      {0, {}},
      {0x1, {}},
  };
  for (const auto& [mask, names] : cases) {
    EXPECT_EQ(RateNamesOf(mask), names) << std::hex << mask;
  }
}

}  // namespace
}  // namespace selkin
