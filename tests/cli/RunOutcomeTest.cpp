// The words a run ends with, one port or a bench, from the ports' outcomes: one
// set of advice rules for both.
#include "cli/run/RunOutcome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options/CliOptions.h"
#include "cli/run/OutcomeText.h"
#include "engine/ResultCodes.h"
#include "words/DialogTexts.h"

namespace selkin {
namespace {

PortOutcome Updated(int result, FailureDetail detail = {}) {
  RadioUpdateOutcome update;
  update.started = true;
  update.result = result;
  update.detail = detail;
  update.elapsed = std::chrono::seconds(3);
  update.linkRate = 9600;
  update.workingRate = result == 0 ? 57600 : 0;
  return UpdateOutcome(update, PortOpenFailure::kNone);
}

FailureDetail Detail(int result, UpdateStep step, FailureCause cause,
                     std::optional<std::uint32_t> got = {}) {
  FailureDetail d(result, step, cause);
  d.expected = 0xAA;
  d.got = got;
  return d;
}

// As a run with --rate 57600 (not Auto) ends.
PortOutcome WithRateGiven(PortOutcome outcome) {
  outcome.rateFixed = true;
  return outcome;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

PortRun Port(const std::string& label) {
  PortRun port;
  port.request.portName = "COM1";
  port.request.portLabel = label;
  return port;
}

struct AdviceCase {
  const char* name;
  PortOutcome outcome;
  const char* advice;  // a part of it; nullptr: none at all
  // Advice that would send the user the wrong way here.
  const char* wrongWay = "--rate 9600";
};

// Whatever the number of ports, a failure gets the same advice: in the report
// of a run of one and on the failure's line of a bench; a cable's advice
// nowhere for what is not on the line. How the radio is updated again follows
// once: after a run of one's report, and once for all the failed radios of a
// bench.
TEST(RunOutcomeTest, OnePortAndABenchGiveTheSameAdvice) {
  const AdviceCase cases[] = {
      {"a line that echoes what was sent",
       Updated(ERR_COMM, Detail(ERR_COMM, UpdateStep::kSync, FailureCause::kWrongByte, 0x00)),
       "take the loop out and plug the radio in"},
      {"a wrong sync answer",
       Updated(ERR_COMM, Detail(ERR_COMM, UpdateStep::kSync, FailureCause::kWrongByte, 0xAB)),
       "Check the RS-232C cable", "--rate Auto"},
      {"a programming unit of 0",
       Updated(ERR_COMM, Detail(ERR_COMM, UpdateStep::kProgramPass, FailureCause::kBadUnit, 0)),
       nullptr},
      {"a code the radio sent",
       Updated(0x90, Detail(0x90, UpdateStep::kDeviceSelect, FailureCause::kRadioError, 0x90)),
       "The radio refused that step with an error code of its own"},
      // Auto went down every rate the port takes before the radio's last refusal.
      {"a rate the radio refused, with Auto",
       Updated(0x24, Detail(0x24, UpdateStep::kRateRequest, FailureCause::kRadioError, 0x24)),
       "The radio refused that step with an error code of its own", "--rate Auto"},
      {"a rate given that the radio refused",
       WithRateGiven(
           Updated(0x24, Detail(0x24, UpdateStep::kRateRequest, FailureCause::kRadioError, 0x24))),
       "The radio does not take that rate: --rate Auto, or a lower rate, may work."},
      {"the same code at another step, with a rate given",
       WithRateGiven(
           Updated(0x24, Detail(0x24, UpdateStep::kDeviceSelect, FailureCause::kRadioError, 0x24))),
       "The radio refused that step with an error code of its own", "--rate Auto"},
      {"not detected",
       Updated(ERR_NOT_DETECTED,
               Detail(ERR_NOT_DETECTED, UpdateStep::kRateMatch, FailureCause::kNotDetected)),
       "switch S201"},
      {"timed out",
       Updated(ERR_TIMEOUT, Detail(ERR_TIMEOUT, UpdateStep::kSync, FailureCause::kNoAnswer)),
       "The radio stopped answering", "--rate Auto"},
      {"a verify error", Updated(ERR_VERIFY), "update the radio again"},
      {"cancelled", Updated(ERR_CANCELLED), "update it again before you use it"},
      {"a device that went away",
       Updated(ERR_COMM, Detail(ERR_COMM, UpdateStep::kProgramBlock, FailureCause::kDeviceGone)),
       "The serial adapter was disconnected"},
      {"a wait that ended with the device gone",
       Updated(ERR_TIMEOUT, Detail(ERR_TIMEOUT, UpdateStep::kReadBlock, FailureCause::kDeviceGone)),
       "The serial adapter was disconnected"},
      {"a port whose write failed",
       Updated(ERR_COMM, Detail(ERR_COMM, UpdateStep::kProgramBlock, FailureCause::kWriteFailed)),
       "The serial port stopped working mid-update"},
      {"a port that does not exist", NotOpenedOutcome(PortOpenFailure::kMissing),
       "/dev/ttyUSB3 does not exist"},
      {"a port another program holds", NotOpenedOutcome(PortOpenFailure::kBusy),
       "/dev/ttyUSB3 is busy"},
      {"a port that takes no rate", NoRateOutcome(), "takes none of the rates"},
  };
  const std::string port = "/dev/ttyUSB3";
  const std::string again = UpdateAgainText() + "\n";
  const std::string log = "/home/ana/.local/state/selkin-update/logs/2027-01-05_14-03-22.log";
  for (const AdviceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string advice = AdviceFor(c.outcome, port);
    const OnePortTelling alone = OnePortOutcomeText(Port(port).request, c.outcome, log);
    const std::vector<PortRun> ports{Port("/dev/ttyUSB0"), Port(port), Port("/dev/ttyUSB5")};
    const std::vector<PortOutcome> outcomes{Updated(0), c.outcome, Updated(ERR_TIMEOUT)};
    const std::string bench = BenchOutcomeText(ports, outcomes);
    const std::string logs = BenchLogsText(ports, outcomes, {"a.log", log, "b.log"});
    EXPECT_FALSE(alone.onOut);
    EXPECT_EQ(alone.text.find(c.wrongWay), std::string::npos) << alone.text;
    EXPECT_EQ(advice.find(c.wrongWay), std::string::npos) << advice;
    // Once for the radio, and once on a bench for its failed radios together.
    const bool started = c.outcome.kind != PortOutcome::Kind::kNoRate;
    EXPECT_EQ(Count(alone.text, "S201 ON, power it on"), started ? 1u : 0u) << alone.text;
    if (started) {
      EXPECT_NE(alone.text.find(again + LogPathLine(log)), std::string::npos) << alone.text;
    }
    EXPECT_EQ(Count(bench, "S201 ON, power it on"), 1u) << bench;
    EXPECT_EQ(logs, "The failed updates' logs, to send to whoever helps you:\n  " + port + ": " +
                        log + "\n  /dev/ttyUSB5: b.log\n")
        << "none for the verified radio";
    if (c.advice == nullptr) {
      EXPECT_EQ(advice, "");
      EXPECT_EQ(alone.text.find("Check the RS-232C cable"), std::string::npos) << alone.text;
      EXPECT_EQ(bench.find(port + ": "), std::string::npos) << bench;
      continue;
    }
    EXPECT_NE(advice.find(c.advice), std::string::npos) << advice;
    EXPECT_NE(bench.find(port + ": " + advice + "\n"), std::string::npos) << bench;
    if (started) {
      EXPECT_NE(alone.text.find(advice + "\n" + again), std::string::npos) << alone.text;
    }
  }
}

// After mixed outcomes the steps back to normal mode name the radios they are
// for, and the others are to stay in boot mode and how they are updated again;
// with every radio verified the steps stand alone, as the window gives them.
TEST(RunOutcomeTest, TheStepsBackToNormalModeNameTheirRadios) {
  const std::vector<PortRun> ports{Port("/dev/pts/7"), Port("/dev/pts/8"), Port("/dev/pts/9")};
  const PortOutcome failed = Updated(ERR_TIMEOUT);
  const std::string mixed = BenchOutcomeText(ports, {Updated(0), failed, Updated(0)});
  EXPECT_NE(mixed.find("The firmware was updated and verified on /dev/pts/7 and /dev/pts/9. For "
                       "those radios:\n" +
                       std::string(kNormalModeText)),
            std::string::npos)
      << mixed;
  EXPECT_NE(mixed.find("The radio on /dev/pts/8 was not verified and may not start in normal "
                       "mode: leave it in boot mode (switch S201 ON). Once what the lines above "
                       "advise is done, it can be updated again: power it off, leave the switch "
                       "S201 ON, power it on, and update it again.\n"),
            std::string::npos)
      << mixed;
  EXPECT_EQ(
      BenchLogsText(ports, {Updated(0), failed, Updated(0)}, {std::nullopt, std::nullopt, {}}), "")
      << "none was written";

  const std::string all = BenchOutcomeText(ports, {Updated(0), Updated(0), Updated(0)});
  EXPECT_NE(all.find("\n\n" + std::string(kNormalModeText) + "\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("verified on"), std::string::npos) << all;
  EXPECT_EQ(all.find("boot mode"), std::string::npos) << all;

  const std::string none = BenchOutcomeText(ports, {failed, failed, NoRateOutcome()});
  EXPECT_EQ(none.find(kNormalModeText), std::string::npos) << none;
  EXPECT_NE(none.find("The radios on /dev/pts/7, /dev/pts/8 and /dev/pts/9 were not verified and "
                      "may not start in normal mode: leave them in boot mode (switch S201 ON). "
                      "Once what the lines above advise is done, each can be updated again: "),
            std::string::npos)
      << none;
}

// The bench's last words point only at what is there: at the advice above
// where a line gives some, and never at a radio behind a port that does not
// exist.
TEST(RunOutcomeTest, TheBenchSummaryPointsOnlyAtWhatIsThere) {
  struct Case {
    const char* name;
    PortOutcome second;  // of /dev/pts/8, beside a verified /dev/pts/7
    std::vector<std::string> told;
    std::vector<std::string> notTold;
  };
  const std::string again = "can be updated again: power it off, leave the switch S201 ON";
  const Case cases[] = {
      {"a failure with advice",
       Updated(0x2A, Detail(0x2A, UpdateStep::kDeviceSelect, FailureCause::kRadioError, 0x2A)),
       {"/dev/pts/8: The radio refused that step",
        "The radio on /dev/pts/8 was not verified and may not start in normal mode: leave it in "
        "boot mode (switch S201 ON). Once what the lines above advise is done, it " +
            again},
       {"There is no port"}},
      {"a failure without advice",
       Updated(ERR_COMM, Detail(ERR_COMM, UpdateStep::kProgramPass, FailureCause::kBadUnit, 0)),
       {"The radio on /dev/pts/8 was not verified and may not start in normal mode: leave it in "
        "boot mode (switch S201 ON). It " +
        again},
       {"lines above", "/dev/pts/8: "}},
      {"a port that does not exist",
       NotOpenedOutcome(PortOpenFailure::kMissing),
       {"/dev/pts/8: /dev/pts/8 does not exist",
        "The firmware was updated and verified on /dev/pts/7. For that radio:\n",
        "There is no port /dev/pts/8: no radio was reached through it. Check the name given with "
        "--port (selkin-flash --list shows every serial port).\n"},
       {"not verified", again}},
      {"a port another program holds",
       NotOpenedOutcome(PortOpenFailure::kBusy),
       {"The radio on /dev/pts/8 was not verified", "Once what the lines above advise is done"},
       {"There is no port"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        BenchOutcomeText({Port("/dev/pts/7"), Port("/dev/pts/8")}, {Updated(0), c.second});
    for (const std::string& part : c.told) EXPECT_NE(text.find(part), std::string::npos) << text;
    for (const std::string& part : c.notTold) {
      EXPECT_EQ(text.find(part), std::string::npos) << part << " in\n" << text;
    }
  }
  // Two ports that are not there, and a radio that failed: each told once.
  const std::string both =
      BenchOutcomeText({Port("/dev/pts/7"), Port("/dev/pts/8"), Port("/dev/pts/9")},
                       {Updated(ERR_TIMEOUT), NotOpenedOutcome(PortOpenFailure::kMissing),
                        NotOpenedOutcome(PortOpenFailure::kMissing)});
  EXPECT_NE(both.find("The radio on /dev/pts/7 was not verified"), std::string::npos) << both;
  EXPECT_NE(both.find("There are no ports /dev/pts/8 and /dev/pts/9: no radio was reached through "
                      "them."),
            std::string::npos)
      << both;
  EXPECT_EQ(Count(both, again), 1u) << both;
}

// A log's path can be copied from the message: a Windows path keeps its
// separators; anything unprintable is escaped all the same.
TEST(RunOutcomeTest, ALogsPathIsShownAsItCanBeCopied) {
  const std::string path = "C:\\Users\\ana\x01\\2027.log";
  if (NativePortSyntax() == PortSyntax::kWindows) {
    EXPECT_EQ(PrintablePath(path), "C:\\Users\\ana\\x01\\2027.log");
  } else {
    EXPECT_EQ(PrintablePath(path), "C:\\\\Users\\\\ana\\x01\\\\2027.log");
  }
  EXPECT_EQ(PrintablePath("/home/ana/.local/state/selkin-update/logs/a.log"),
            "/home/ana/.local/state/selkin-update/logs/a.log");
}

TEST(RunOutcomeTest, ASuccessOfOnePortNamesTheRateTheEngineSettledOn) {
  const OnePortTelling told = OnePortOutcomeText(Port("COM1").request, Updated(0));
  EXPECT_TRUE(told.onOut);
  EXPECT_EQ(told.text, std::string(kCompletedText) + "\n\n" + kNormalModeText +
                           "\n\nTime taken: 3.0 s at 57600 bit/s\n");
}

}  // namespace
}  // namespace selkin
