/*
 * Runs lists of arguments through ParseArguments and compares the result with tables of expected
 * options or error texts; UsageText is searched for sentences the help must hold. Accepted rows
 * check ok before the options, and refused rows look for a part of the error, so the words around
 * that part may change. The calls to ParseArguments name the port syntax themselves, so Windows
 * rules are tested on whatever system runs the suite. Only one row, about a COM name and its own
 * device, depends on what DefaultPortDevice answers.
 */
#include "cli/options/CliOptions.h"
#include "serial/PortResolver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace selkin {
namespace {

// One accepted command line and the options it must give. A device path leaves portName at COM1
// and goes into devicePath, so the /dev/ttyUSB3 row expects both. The flags stand in the order
// yes, trace, simulate, pace: false, true, false, false is a run with --trace alone.
struct GoodCase {
  std::vector<std::string> args;
  CliAction action;
  const char* portName;
  const char* devicePath;
  const char* rateName;
  bool yes, trace, simulate, pace;
};

// The rows also fix the defaults. Without --rate the name is "Auto", and --simulate without a port
// still gets COM1, while --list and --version leave the port name empty. With --help a port given
// beside it is still recorded.
TEST(CliOptionsTest, AcceptsEveryWellFormedRequest) {
  const GoodCase cases[] = {
      {{"--port", "COM1"}, CliAction::kUpdate, "COM1", "", "Auto", false, false, false, false},
      {{"--port=COM16", "--rate=2400", "--yes"},
       CliAction::kUpdate,
       "COM16",
       "",
       "2400",
       true,
       false,
       false,
       false},
      {{"--rate", "115200", "--port", "/dev/ttyUSB3", "--trace"},
       CliAction::kUpdate,
       "COM1",
       "/dev/ttyUSB3",
       "115200",
       false,
       true,
       false,
       false},
      {{"--simulate", "--pace", "--yes"},
       CliAction::kUpdate,
       "COM1",
       "",
       "Auto",
       true,
       false,
       true,
       true},
      {{"--list"}, CliAction::kList, "", "", "Auto", false, false, false, false},
      {{"--list", "--simulate"}, CliAction::kList, "", "", "Auto", false, false, true, false},
      {{"--port", "COM2", "--help"},
       CliAction::kHelp,
       "COM2",
       "",
       "Auto",
       false,
       false,
       false,
       false},
      {{"--version"}, CliAction::kVersion, "", "", "Auto", false, false, false, false},
      {{"--check-cable", "--port", "/dev/ttyUSB0", "--trace"},
       CliAction::kCheckCable,
       "COM1",
       "/dev/ttyUSB0",
       "Auto",
       false,
       true,
       false,
       false},
  };
  for (const GoodCase& c : cases) {
    const ParseResult r = ParseArguments(c.args, PortSyntax::kPosix);
    const std::string where = ::testing::PrintToString(c.args);
    // A refused row ends the test here, because its options mean nothing; the EXPECT checks below
    // let one row report several wrong fields.
    ASSERT_TRUE(r.ok) << where << ": " << r.error;
    EXPECT_EQ(r.options.action, c.action) << where;
    EXPECT_EQ(r.options.portName, c.portName) << where;
    EXPECT_EQ(r.options.devicePath, c.devicePath) << where;
    EXPECT_EQ(r.options.rateName, c.rateName) << where;
    EXPECT_EQ(r.options.yes, c.yes) << where;
    EXPECT_EQ(r.options.trace, c.trace) << where;
    EXPECT_EQ(r.options.simulate, c.simulate) << where;
    EXPECT_EQ(r.options.pace, c.pace) << where;
  }
}

struct BadCase {
  std::vector<std::string> args;
  const char* errorPart;
};

// Some rows break two rules and so fix which one is told: --check-cable with --simulate and no
// port is answered about --simulate, not about the missing port. A last word --log "needs a
// value", but an empty word after it counts as given and gets the file name message instead. POSIX
// syntax takes COM names exactly as written, so com1 is refused here although Windows syntax
// accepts com7.
TEST(CliOptionsTest, RefusesMalformedRequestsWithAReason) {
  const BadCase cases[] = {
      {{}, "--port is required"},
      {{"--port"}, "needs a value"},
      {{"--port", "COM17"}, "unknown port 'COM17'"},
      {{"--port", "com1"}, "unknown port 'com1'"},
      // A bare name must not become a path relative to anywhere.
      {{"--port", "ttyUSB0"}, "unknown port 'ttyUSB0'"},
      {{"--port", "../dev/ttyS0"}, "unknown port"},
      {{"--port", "COM1", "--rate", "auto"}, "unknown rate 'auto'"},
      {{"--port", "COM1", "--rate", "1200"}, "unknown rate '1200'"},
      {{"--port", "COM1", "--yes=1"}, "takes no value"},
      {{"--port", "COM1", "--fast"}, "unknown option '--fast'"},
      {{"--port", "COM1", "COM2"}, "unexpected argument 'COM2'"},
      {{"--port", "COM1", "--pace"}, "--pace needs --simulate"},
      {{"--simulate", "--port", "COM1"}, "leave out --port"},
      {{"--list", "--port", "COM1"}, "--list takes no"},
      {{"--check-cable"}, "--check-cable needs --port"},
      {{"--check-cable", "--port", "COM1", "--rate", "9600"}, "leave out --list, --simulate"},
      {{"--check-cable", "--simulate"}, "leave out --list, --simulate"},
      {{"--check-cable", "--port", "COM1", "--port", "COM2"}, "--check-cable takes one --port"},
      {{"--check-cable", "--port", "COM1", "--json=1"}, "--json takes no value"},
      {{"--port", "COM1", "--log"}, "needs a value"},
      {{"--port", "COM1", "--log", ""}, "--log needs a file name"},
      {{"--port", "COM1", "--log", "a.log", "--log", "b.log"}, "--log given twice"},
      {{"--port", "COM1", "--log", "a.log", "--no-log"}, "give --log FILE or --no-log, not both"},
      {{"--port", "COM1", "--port", "COM2", "--log", "a.log"}, "--log names one file"},
      {{"--list", "--no-log"}, "--list and --check-cable write no log"},
      {{"--check-cable", "--port", "COM1", "--log", "a.log"}, "write no log"},
  };
  for (const BadCase& c : cases) {
    const ParseResult r = ParseArguments(c.args, PortSyntax::kPosix);
    const std::string where = ::testing::PrintToString(c.args);
    EXPECT_FALSE(r.ok) << where;
    EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << where << ": " << r.error;
  }
}

// Where an update's log goes: the log folder unless told otherwise; a bench
// takes --no-log, a named file only with one port.
TEST(CliOptionsTest, LogAndNoLogSayWhereTheLogGoes) {
  struct Case {
    std::vector<std::string> args;
    // Empty with noLog false means nothing was chosen and the log folder applies; empty with noLog
    // true means no log is wanted.
    const char* logFile;
    bool noLog;
  };
  const Case cases[] = {
      {{"--port", "COM1"}, "", false},
      {{"--port", "COM1", "--log", "/tmp/radio.log"}, "/tmp/radio.log", false},
      {{"--port", "COM1", "--log=radio.log"}, "radio.log", false},
      {{"--port", "COM1", "--port", "COM2", "--no-log"}, "", true},
      {{"--simulate", "--no-log"}, "", true},
      {{"--simulate", "--log", "sim.log"}, "sim.log", false},
  };
  for (const Case& c : cases) {
    const ParseResult r = ParseArguments(c.args, PortSyntax::kPosix);
    const std::string where = ::testing::PrintToString(c.args);
    ASSERT_TRUE(r.ok) << where << ": " << r.error;
    EXPECT_EQ(r.options.logFile, c.logFile) << where;
    EXPECT_EQ(r.options.noLog, c.noLog) << where;
  }
}

// A shell reads a status above 128 as a signal; the help says these are not.
TEST(CliOptionsTest, HelpSaysTheUpdatesStatusesAreNotSignals) {
  const std::string usage = UsageText();
  // A shell reports death by signal n as 128 + n, so 144 to 153 would read as signals 16 to 25. A
  // cancelled update, 0x92 or 146, would look like signal 18.
  EXPECT_NE(usage.find("144 to 153 are these codes, not a signal"), std::string::npos) << usage;
}

TEST(CliOptionsTest, JsonGoesWithTheCableCheckAndTheHelpNamesItsStatuses) {
  const ParseResult r =
      ParseArguments({"--check-cable", "--json", "--port", "COM5"}, PortSyntax::kPosix);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.action, CliAction::kCheckCable);
  EXPECT_TRUE(r.options.json);
  EXPECT_EQ(r.options.portName, "COM5");
  const std::string usage = UsageText(PortSyntax::kPosix);
  EXPECT_NE(usage.find("join pins 2 (RXD) and 3 (TXD)"), std::string::npos) << usage;
  // The joined literals are one text of four lines, so this pins the heading, the order 0, 2, 3
  // and the column spacing. A status put between them fails the test.
  EXPECT_NE(usage.find("Exit status with --check-cable:\n  0           every rate passed\n"
                       "  2           usage error\n  3           an update can run"),
            std::string::npos)
      << usage;
}

// On Windows a port is any COM name the system has: COM1..COM16 go to the
// engine as they are, higher ones through the device namespace; nothing else
// becomes a path.
TEST(CliOptionsTest, WindowsTakesAnyComNameAndNothingElse) {
  struct Row {
    const char* given;
    // Also selects the kind of check: an empty name sends the row to the refusal branch, where the
    // two columns after it are not read.
    const char* portName;  // "" when refused
    const char* devicePath;
    const char* shownAs;
  };
  // The rows stand on both sides of each limit: COM0 and COM1, COM16 and COM17, COM255 and COM256.
  // Case is folded to capitals, so Com255 becomes COM255, but a leading zero, a colon or a
  // trailing space is refused. A device path is refused even for a port that exists as a plain
  // name, as the COM3 row shows.
  const Row rows[] = {
      {"COM1", "COM1", "", "COM1"},
      {"COM16", "COM16", "", "COM16"},
      {"com7", "COM7", "", "COM7"},
      {"COM17", "COM1", "\\\\.\\COM17", "COM17"},
      {"Com255", "COM1", "\\\\.\\COM255", "COM255"},
      {"COM256", "", "", ""},
      {"COM0", "", "", ""},
      {"COM07", "", "", ""},
      {"COM", "", "", ""},
      {"COM1:", "", "", ""},
      {"LPT1", "", "", ""},
      {"/dev/ttyUSB0", "", "", ""},
      {"\\\\.\\COM3", "", "", ""},
      {"C:\\temp\\x", "", "", ""},
      {"COM1 ", "", "", ""},
  };
  for (const Row& row : rows) {
    const ParseResult r = ParseArguments({"--port", row.given}, PortSyntax::kWindows);
    if (*row.portName == '\0') {
      EXPECT_FALSE(r.ok) << row.given;
      EXPECT_NE(r.error.find("unknown port"), std::string::npos) << row.given << ": " << r.error;
      continue;
    }
    ASSERT_TRUE(r.ok) << row.given << ": " << r.error;
    EXPECT_EQ(r.options.portName, row.portName) << row.given;
    EXPECT_EQ(r.options.devicePath, row.devicePath) << row.given;
    // The name for display must keep the port the user meant: for COM17 portName says COM1, and
    // only givenPort and devicePath still hold 17.
    EXPECT_EQ(r.options.givenPort, row.shownAs) << row.given;
  }
}

// The middle check is for absence: any "/dev/" in the Windows help fails it, so a POSIX example
// must not go into text that both platforms share.
TEST(CliOptionsTest, UsageNamesThePortsAsThePlatformDoes) {
  EXPECT_NE(UsageText(PortSyntax::kPosix).find("/dev/ttyUSB0"), std::string::npos);
  EXPECT_EQ(UsageText(PortSyntax::kWindows).find("/dev/"), std::string::npos);
  EXPECT_NE(UsageText(PortSyntax::kWindows).find("COM17"), std::string::npos);
}

}  // namespace
}  // namespace selkin

namespace selkin {
namespace {

// --port repeated names a bench of radios: two to sixteen different ports, in
// the order given. A COM name and the device it stands for are one port.
TEST(CliOptionsTest, ABenchTakesDifferentPortsInOrderAndNoPortTwice) {
  const ParseResult two =
      ParseArguments({"--port", "COM5", "--port", "/dev/ttyUSB7", "--json"}, PortSyntax::kPosix);
  ASSERT_TRUE(two.ok) << two.error;
  // Each choice holds the engine's name, the device path and the name as given. The path entry
  // carries COM1 as its engine name without clashing with a real COM1, and the single portName
  // follows the first port.
  EXPECT_EQ(two.options.ports, (std::vector<PortChoice>{{"COM5", "", "COM5"},
                                                        {"COM1", "/dev/ttyUSB7", "/dev/ttyUSB7"}}));
  EXPECT_EQ(two.options.portName, "COM5");
  EXPECT_TRUE(two.options.json);

  std::vector<std::string> sixteen;
  for (int n = 1; n <= 16; ++n) {
    sixteen.push_back("--port");
    sixteen.push_back("COM" + std::to_string(n));
  }
  EXPECT_TRUE(ParseArguments(sixteen, PortSyntax::kPosix).ok);
  std::vector<std::string> seventeen = sixteen;
  // The seventeenth port has to be a path: POSIX syntax knows no COM17, so that name would be
  // refused as unknown and the limit of 16 would go untested.
  seventeen.push_back("--port=/dev/ttyUSB9");

  struct Row {
    std::vector<std::string> args;
    PortSyntax syntax;
    const char* errorPart;
  };
  // The last row names COM1 twice and still expects the --trace message. A repeated port alone
  // passes the parse, so the rule about --trace must count the ports as given, not the different
  // ones.
  const std::vector<Row> rows = {
      {seventeen, PortSyntax::kPosix, "at most 16 radios"},
      {{"--port", "COM1", "--port", "COM2", "--trace"},
       PortSyntax::kPosix,
       "--trace takes one --port"},
      {{"--port", "COM1", "--port", "COM1", "--trace"},
       PortSyntax::kPosix,
       "--trace takes one --port"},
  };
  for (const Row& row : rows) {
    const ParseResult r = ParseArguments(row.args, row.syntax);
    EXPECT_FALSE(r.ok) << ::testing::PrintToString(row.args);
    EXPECT_NE(r.error.find(row.errorPart), std::string::npos) << r.error;
  }
}

// A port named twice is refused by the update, once its record has begun, so
// that with --json the record still tells the usage error: the parse passes it on.
TEST(CliOptionsTest, APortGivenTwiceIsPassedOnForTheUpdateToRefuse) {
  struct Row {
    std::vector<std::string> args;
    PortSyntax syntax;
    const char* refusal;
  };
  // Ports are compared by what they stand for, not by spelling. When both come out under one name
  // the refusal gives it once, as for com5 and COM5; when the shown names differ, as with
  // /dev//ttyUSB0, it gives both. The COM1, COM2, COM1 row shows that the repeats need not be
  // neighbours.
  std::vector<Row> rows = {
      {{"--port", "COM1", "--port", "COM1", "--yes", "--json"},
       PortSyntax::kPosix,
       "--port COM1 given twice"},
      {{"--port", "/dev/ttyUSB0", "--port", "/dev//ttyUSB0"},
       PortSyntax::kPosix,
       "--port /dev/ttyUSB0 and --port /dev//ttyUSB0 are the same port, given twice"},
      {{"--port", "com5", "--port", "COM5"}, PortSyntax::kWindows, "--port COM5 given twice"},
      {{"--port", "COM20", "--port", "com20"}, PortSyntax::kWindows, "--port COM20 given twice"},
      {{"--port", "COM1", "--port", "COM2", "--port", "COM1"},
       PortSyntax::kPosix,
       "--port COM1 given twice"},
  };
  // A COM name and its own device, where COM names stand for device paths.
  if (DefaultPortDevice("COM1") == "/dev/ttyS0") {
    // Added only where COM1 really resolves to this device; under another mapping the two names
    // would be separate ports and no refusal would be due.
    rows.push_back({{"--port", "COM1", "--port", "/dev/ttyS0"},
                    PortSyntax::kPosix,
                    "--port COM1 and --port /dev/ttyS0 are the same port, given twice"});
  }
  for (const Row& row : rows) {
    const ParseResult r = ParseArguments(row.args, row.syntax);
    SCOPED_TRACE(::testing::PrintToString(row.args));
    ASSERT_TRUE(r.ok) << r.error;
    // The parse succeeds and the refusal travels in the options, so code that looks only at ok
    // would miss it.
    EXPECT_EQ(r.options.portGivenTwice, row.refusal);
  }
  const ParseResult apart =
      ParseArguments({"--port", "COM1", "--port", "COM2"}, PortSyntax::kPosix);
  ASSERT_TRUE(apart.ok);
  // An empty text is the sign that no port was repeated.
  EXPECT_EQ(apart.options.portGivenTwice, "");
}

}  // namespace
}  // namespace selkin
