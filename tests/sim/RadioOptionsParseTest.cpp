/*
 * Turns single option texts into RadioOptions and checks what each one changes. An accepted
 * argument is parsed into default options and compared as a whole with a second default object
 * that the row has edited by hand, so a stray change elsewhere fails as well. A refused argument
 * must give false, an error text and untouched options. The other tests cover which options want a
 * value, how faults gather over several calls, and the names of stages and reply points, which
 * must survive the trip to text and back.
 */
#include "sim/RadioOptionsParse.h"

#include <gtest/gtest.h>

#include <functional>

namespace selkin::sim {
namespace {

using namespace std::chrono_literals;

// One table row: an argument and the edit that turns default options into what parsing it must
// give. The edit should touch only what the option sets, because everything else is compared with
// the defaults.
struct Accepted {
  const char* arg;
  std::function<void(RadioOptions&)> expect;  // what the option changes
};

TEST(RadioOptionsParse, AppliesEachOption) {
  const Accepted cases[] = {
      {"--match=2400,4800",
       [](RadioOptions& o) {
         o.matchRates = {2400, 4800};
       }},
      {"--match=none", [](RadioOptions& o) { o.matchRates = {}; }},
      {"--match-zeros=25", [](RadioOptions& o) { o.zerosToMatch = 25; }},
      {"--unit=0x100", [](RadioOptions& o) { o.unit = 256; }},
      {"--unit=0", [](RadioOptions& o) { o.unit = 0; }},
      {"--rates=57600", [](RadioOptions& o) { o.acceptedRates = {57600}; }},
      {"--silent", [](RadioOptions& o) { o.silent = true; }},
      {"--pace", [](RadioOptions& o) { o.pace = true; }},
      {"--latency=16", [](RadioOptions& o) { o.latency = 16ms; }},
      {"--latency=0", [](RadioOptions& o) { o.latency = 0ms; }},
      {"--loopback", [](RadioOptions& o) { o.loopback = true; }},
      {"--garble=57600,115200",
       [](RadioOptions& o) {
         // A list keeps the order in which it was typed, since the two vectors are compared
         // element by element.
         o.garbledRates = {57600, 115200};
       }},
      {"--error=block#3:51",
       [](RadioOptions& o) { o.faults = {Fault::Error(ReplyPoint::kBlock, 0x51, 3)}; }},
      {"--error=rate:0x24",
       [](RadioOptions& o) { o.faults = {Fault::Error(ReplyPoint::kNewRate, 0x24)}; }},
      {"--reply=sync:AB",
       [](RadioOptions& o) { o.faults = {Fault::Replace(ReplyPoint::kSync, {0xAB})}; }},
      {"--reply=program-status:5F,02,03,00,9C",
       [](RadioOptions& o) {
         // Reply bytes are hexadecimal without a prefix and separated by commas. An empty list, as
         // in the confirm row below, is a reply of no bytes and still makes a fault.
         o.faults = {Fault::Replace(ReplyPoint::kProgramStatus, {0x5F, 0x02, 0x03, 0x00, 0x9C})};
       }},
      {"--reply=confirm:",
       [](RadioOptions& o) { o.faults = {Fault::Replace(ReplyPoint::kRateConfirm, {})}; }},
      {"--bad-sum=read#7",
       [](RadioOptions& o) { o.faults = {Fault::BadChecksum(ReplyPoint::kRead, 7)}; }},
      {"--truncate=unit", [](RadioOptions& o) { o.faults = {Fault::Truncate(ReplyPoint::kUnit)}; }},
      {"--delay=echo#1000:1500",
       [](RadioOptions& o) { o.faults = {Fault::Delay(ReplyPoint::kEcho, 1500ms, 1000)}; }},
      {"--read-length=0:0xFFFFFFFF",
       [](RadioOptions& o) { o.faults = {Fault::ReadLength(0, 0xFFFFFFFF)}; }},
      {"--flip=0x200",
       [](RadioOptions& o) {
         // With no part after the colon, the flip falls back to 0x01 as its second number.
         o.flashFlip = FlashFlip{0x200, 0x01};
       }},
      {"--flip=5:80",
       [](RadioOptions& o) {
         // The part after the colon is hexadecimal even without a prefix: 80 becomes 0x80, not
         // decimal 80. The offset before it needs 0x to be read that way, as in the row above.
         o.flashFlip = FlashFlip{5, 0x80};
       }},
      {"--pull=programming:100",
       [](RadioOptions& o) {
         // Here the number after the colon is decimal, unlike the one of --flip: 100 stays 100.
         o.cablePull = CablePull{Stage::kProgramming, 100};
       }},
      {"--pull=verify",
       [](RadioOptions& o) {
         // A stage without a number means 0.
         o.cablePull = CablePull{Stage::kVerify, 0};
       }},
  };
  for (const Accepted& k : cases) {
    // Fresh options for every row: faults add up from call to call, so a shared object would still
    // hold those of earlier rows.
    RadioOptions parsed;
    std::string error;
    EXPECT_TRUE(IsRadioOption(k.arg)) << k.arg;
    ASSERT_TRUE(ParseRadioOption(k.arg, parsed, &error)) << k.arg << ": " << error;
    RadioOptions expected;
    k.expect(expected);
    EXPECT_TRUE(parsed == expected) << k.arg;
  }
}

TEST(RadioOptionsParse, RefusesBadValuesAndLeavesTheOptionsAlone) {
  // Several rows sit just past a limit: 65536 is one more than 16 bits hold, and 262144 is one
  // past the last offset, 262143, of a 262144-byte flash. Others break the form: trailing text
  // (12x), a list ending in a comma, a value given to a plain switch (--pace=1), a missing second
  // number (--read-length=3) or missing dashes (unit=5).
  const char* cases[] = {
      "--unit=65536",       "--unit=",          "--unit",         "--unit=12x",
      "--match=1234",       "--match-zeros=0",  "--rates=9600,",  "--pace=1",
      "--loopback=1",       "--garble=1234",    "--error=block:", "--error=nowhere:51",
      "--error=block#x:51", "--reply=sync:XYZ", "--reply=sync",   "--bad-sum=unit:1",
      "--delay=unit",       "--flip=262144",    "--flip=5:00",    "--pull=nowhere",
      "--read-length=3",    "--bogus",          "unit=5"};
  for (const char* arg : cases) {
    RadioOptions options;
    // A marker to show that nothing is stored before the whole text has been accepted. If
    // --unit=12x wrote its 12 before noticing the x, the 77 would be gone.
    options.unit = 77;
    std::string error;
    EXPECT_FALSE(ParseRadioOption(arg, options, &error)) << arg;
    EXPECT_FALSE(error.empty()) << arg;
    EXPECT_EQ(options.unit, 77) << arg;
    EXPECT_TRUE(options.faults.empty()) << arg;
  }
  EXPECT_FALSE(IsRadioOption("--bogus"));
  // --once belongs to the command line and not to the radio, so it has to be disowned here just
  // like an unknown name.
  EXPECT_FALSE(IsRadioOption("--once"));
}

// Whether an option wants a value is read from the option's own row; found by
// the fuzzer when that row outlived the table it was found in.
TEST(RadioOptionsParse, TellsWhichOptionsTakeAValue) {
  // The question may be asked with a value already attached: --unit=5 is answered as --unit is. An
  // unknown name gives false.
  const struct {
    const char* name;
    bool takesValue;
  } cases[] = {
      {"--pace", false}, {"--silent", false}, {"--unit", true},
      {"--pull", true},  {"--unit=5", true},  {"--bogus", false},
  };
  for (const auto& c : cases) EXPECT_EQ(RadioOptionTakesValue(c.name), c.takesValue) << c.name;
}

TEST(RadioOptionsParse, RefusesALatencyWithoutValueOrBeyondASecond) {
  // 1001 is the first whole number of milliseconds beyond a second. An empty value must not pass
  // for 0, which is itself a valid latency.
  for (const char* arg : {"--latency", "--latency=", "--latency=1001", "--latency=-1"}) {
    RadioOptions options;
    std::string error;
    EXPECT_FALSE(ParseRadioOption(arg, options, &error)) << arg;
    EXPECT_FALSE(error.empty()) << arg;
    // 0ms is the default, so this shows that a refused number is neither stored nor clamped: 1001
    // must not end up as 1000.
    EXPECT_EQ(options.latency, 0ms) << arg;
  }
}

TEST(RadioOptionsParse, FaultsAccumulate) {
  RadioOptions options;
  // The error pointer may be null, here on calls that succeed. Both faults aim at the same reply
  // point, and the second has to join the first instead of replacing it.
  ASSERT_TRUE(ParseRadioOption("--error=device:11", options, nullptr));
  ASSERT_TRUE(ParseRadioOption("--delay=device:20", options, nullptr));
  EXPECT_EQ(options.faults.size(), 2u);
}

TEST(RadioOptionsParse, NamesRoundTrip) {
  // The cast relies on the stages being numbered from 0 to kStageCount - 1 without gaps. A stage
  // that shares its name with another cannot come back as itself and fails here.
  for (int i = 0; i < kStageCount; ++i) {
    const auto stage = static_cast<Stage>(i);
    EXPECT_EQ(StageFromName(StageName(stage)), stage);
  }
  for (int i = 0; i < kReplyPointCount; ++i) {
    const auto point = static_cast<ReplyPoint>(i);
    EXPECT_EQ(ReplyPointFromName(ReplyPointName(point)), point);
  }
}

}  // namespace
}  // namespace selkin::sim
