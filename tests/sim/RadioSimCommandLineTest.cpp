/*
 * Parses whole argument lists into a RadioSimCommandLine and checks the action, the radio options
 * and the once flag that result. Lists that should pass go through Parsed, while refusals look at
 * the parse result directly, because there the error text matters. One test takes the described
 * options one by one and tries each beside --loopback, which ties the help text to what the parser
 * really accepts.
 */
#include "sim/RadioSimCommandLine.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/RadioOptionsParse.h"

namespace selkin::sim {
namespace {

// A refused list is reported with EXPECT and not ASSERT, because ASSERT can only be used in a
// function returning void. The caller therefore carries on with whatever command line the result
// holds, and its own checks may fail too.
RadioSimCommandLine Parsed(const std::vector<std::string>& args) {
  const RadioSimParseResult parsed = ParseRadioSimArguments(args);
  EXPECT_TRUE(parsed.ok) << ::testing::PrintToString(args) << ": " << parsed.error;
  return parsed.commandLine;
}

TEST(RadioSimCommandLineTest, ValuesFollowAsTheNextArgumentOrAfterEquals) {
  // Both spellings run through the same checks, so they must give the same options.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--unit", "0x40", "--error", "block#3:2A", "--match", "none"},
        std::vector<std::string>{"--unit=0x40", "--error=block#3:2A", "--match=none"}}) {
    const RadioSimCommandLine commandLine = Parsed(args);
    // Serving is the action when neither help nor version is asked for.
    EXPECT_EQ(commandLine.action, RadioSimAction::kServe);
    EXPECT_EQ(commandLine.radio.unit, 0x40);
    ASSERT_EQ(commandLine.radio.faults.size(), 1u);
    EXPECT_EQ(commandLine.radio.faults[0].at, ReplyPoint::kBlock);
    EXPECT_EQ(commandLine.radio.faults[0].occurrence, 3u);
    // The text block#3:2A splits into the reply point, the occurrence 3 and the hexadecimal code
    // 2A, which is 42.
    EXPECT_EQ(commandLine.radio.faults[0].code, 0x2A);
    EXPECT_TRUE(commandLine.radio.matchRates.empty());
    EXPECT_FALSE(commandLine.once);
  }
  // An empty reply is a value too; options without a value take none.
  const RadioSimCommandLine silentOnce = Parsed({"--reply", "confirm:", "--silent", "--once"});
  // Had --reply treated its empty text as missing, or --silent taken --once as its value, one of
  // these three checks would fail.
  ASSERT_EQ(silentOnce.radio.faults.size(), 1u);
  EXPECT_TRUE(silentOnce.radio.silent);
  EXPECT_TRUE(silentOnce.once);

  EXPECT_EQ(Parsed({"-h"}).action, RadioSimAction::kHelp);
  EXPECT_EQ(Parsed({"--once", "--help"}).action, RadioSimAction::kHelp);
  EXPECT_EQ(Parsed({"--version"}).action, RadioSimAction::kVersion);
  // Help wins over version even when it comes later.
  EXPECT_EQ(Parsed({"--version", "-h"}).action, RadioSimAction::kHelp);
}

TEST(RadioSimCommandLineTest, ALoopedCableTakesTheOptionsACableCanShow) {
  // --once may stand beside --loopback because it is not a radio option, so the limit on radio
  // options does not touch it.
  const RadioSimCommandLine c =
      Parsed({"--loopback", "--latency", "16", "--garble", "115200", "--silent", "--once"});
  EXPECT_TRUE(c.radio.loopback);
  EXPECT_EQ(c.radio.latency, std::chrono::milliseconds(16));
  EXPECT_EQ(c.radio.garbledRates, std::vector<std::uint32_t>{115200});
  EXPECT_TRUE(c.radio.silent);
  EXPECT_TRUE(c.once);
}

// --loopback's help names the radio options a looped cable takes: exactly
// those that the parser lets go with it. Each is tried with a value it takes.
TEST(RadioSimCommandLineTest, TheLoopbacksHelpNamesTheOptionsItTakes) {
  // Every radio option that wants a value needs a row here, or the test stops at it. When adding
  // an option, give it a value that is valid on its own, so that only --loopback can be the reason
  // for a refusal.
  const std::map<std::string, std::string> values = {
      {"--match", "9600"},     {"--match-zeros", "2"},    {"--unit", "64"},
      {"--rates", "9600"},     {"--latency", "5"},        {"--garble", "9600"},
      {"--error", "block:11"}, {"--reply", "block:06"},   {"--bad-sum", "block"},
      {"--truncate", "block"}, {"--delay", "block:5"},    {"--read-length", "0:5"},
      {"--flip", "0"},         {"--pull", "programming"},
  };
  std::string loopbackHelp;
  std::set<std::string> taken;
  for (const options::Option& option : RadioSimDescribedOptions()) {
    if (option.name == "--loopback") loopbackHelp = option.help;
    // Options of the program itself, such as --once, are left out, and so is --loopback, which is
    // already in every list tried.
    if (!IsRadioOption(option.name) || option.name == "--loopback") continue;
    std::vector<std::string> args = {"--loopback", option.name};
    // An empty valueName marks an option without a value. Otherwise the value follows as an
    // argument of its own.
    if (!option.valueName.empty()) {
      ASSERT_EQ(values.count(option.name), 1u) << "no value to try " << option.name << " with";
      args.push_back(values.at(option.name));
    }
    const RadioSimParseResult parsed = ParseRadioSimArguments(args);
    if (parsed.ok) {
      taken.insert(option.name);
    } else {
      // Searching backwards from position 0 can only match at the very start, so this is a prefix
      // test. Any other message means that the sample value was bad, and the option would wrongly
      // count as one that --loopback excludes.
      EXPECT_EQ(parsed.error.rfind("--loopback takes only", 0), 0u)
          << option.name << " refused for its value: " << parsed.error;
    }
  }
  ASSERT_FALSE(loopbackHelp.empty());
  std::set<std::string> named;
  // Every "--name" the help text holds (GCC 12's <regex> warns wrongly under
  // the sanitizers, so the words are found by hand).
  const auto nameChar = [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; };
  for (std::size_t at = loopbackHelp.find("--"); at != std::string::npos;
       at = loopbackHelp.find("--", at)) {
    std::size_t end = at + 2;
    // A letter must follow the two dashes, so a bare dash pair in the prose is not taken for a
    // name.
    if (end < loopbackHelp.size() && loopbackHelp[end] >= 'a' && loopbackHelp[end] <= 'z') {
      while (end < loopbackHelp.size() && nameChar(loopbackHelp[end])) ++end;
      named.insert(loopbackHelp.substr(at, end - at));
    }
    // The search resumes after the word, at least two characters on, so the loop comes to an end.
    // In "--latency, --silent" the first word ends at the comma and the next search finds the
    // second.
    at = end;
  }
  // Equality works both ways: a name in the help that the parser refuses fails, and so does an
  // accepted option that the help leaves out. The help text must therefore not mention any further
  // option, not even --loopback itself.
  EXPECT_EQ(named, taken) << loopbackHelp;
}

TEST(RadioSimCommandLineTest, RefusesWithOneLineThatSaysWhy) {
  // The error is only the start of the expected message, so a row can be as short as its point
  // allows.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--unit"}, "--unit needs a value"},
      {{"--once", "--unit", "70000"}, "--unit expects a number from 0 to 65535"},
      // The next argument is the value, even when it looks like an option.
      {{"--error", "--once"}, "--error expects a reply name"},
      {{"--silent=1"}, "--silent takes no value"},
      {{"--once=yes"}, "--once takes no value"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"once"}, "unexpected argument 'once'"},
      // A looped cable has no radio to shape.
      {{"--garble", "57600"}, "--garble needs --loopback"},
      {{"--loopback", "--unit", "64"}, "--loopback takes only --latency, --silent, --garble"},
      {{"--loopback", "--error", "device:11"}, "--loopback takes only"},
  };
  for (const auto& c : cases) {
    const RadioSimParseResult parsed = ParseRadioSimArguments(c.args);
    const std::string where = ::testing::PrintToString(c.args);
    EXPECT_FALSE(parsed.ok) << where;
    EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << where << ": " << parsed.error;
    // The message has to stay on one line, whatever follows the compared start.
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << where;
  }
}

}  // namespace
}  // namespace selkin::sim
