/*
 * Checks how a result code turns into what the user and the shell see: a message, an exit status
 * and a report with advice. The message follows from the number alone, while the advice also
 * depends on why the port did not open and on a FailureDetail that tells the step and the cause.
 * Several tests therefore keep the code and change only the detail. DescribeFailure gives the
 * report's sentence about the step by itself, and FailureAdvice its closing advice.
 */
#include "cli/run/OutcomeText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/ResultCodes.h"
#include "words/ResultMessages.h"

namespace selkin {
namespace {

struct OutcomeRow {
  // An int wider than a byte, so that rows can hold codes such as 0x190 and -1, which do not fit
  // an exit status.
  int code;
  const char* message;
  int exitStatus;
};

TEST(OutcomeTextTest, MessagesAndExitStatusFollowTheResultTable) {
  // A code from 1 to 255 is its own exit status, even when its message is the fallback one, as for
  // 0x54. Others give 1. Cut to eight bits instead, 0x190 (400) would become 144, the status of
  // ERR_PORT_OPEN, and a multiple of 256 would become 0 and pass for success.
  const OutcomeRow rows[] = {
      {0x11, "The communication error occurred.", 0x11},
      {0x2A, "The communication error occurred.", 0x2A},
      {0x80, "The communication error occurred.", 0x80},
      {ERR_PORT_OPEN, "Failed to open serial port.", 144},
      {ERR_NOT_DETECTED, "Could not detect the Selkin.", 145},
      {ERR_CANCELLED, "Failed!  The firmware has not been updated.", 146},
      {ERR_TIMEOUT, "The communication error occurred.", 147},
      {ERR_VERIFY, "Verify error.", 148},
      {ERR_COMM, "The communication error occurred.", 153},
      // Codes the table does not hold fall to its last row.
      {0x54, "The unexpected error occurred.", 0x54},
      {0xFF, "The unexpected error occurred.", 0xFF},
      {0x95, "The unexpected error occurred.", 0x95},
      {0x190, "The unexpected error occurred.", 1},
      {-1, "The unexpected error occurred.", 1},
  };
  for (const OutcomeRow& row : rows) {
    EXPECT_STREQ(ResultMessageFor(row.code), row.message) << row.code;
    EXPECT_EQ(ExitStatusForResult(row.code), row.exitStatus) << row.code;
  }
  // Zero stands outside the table because only its status matters here: it is the one code shown
  // that ends the program with success.
  EXPECT_EQ(ExitStatusForResult(0), 0);
}

// Every outcome says what to try: the port's own reason for an open that
// failed, the switch and the cable for a radio not detected, and so on.
TEST(OutcomeTextTest, FailureReportGivesCodeAndWhatToTry) {
  struct Case {
    int code;
    PortOpenFailure openFailure;
    // A fragment that must occur somewhere in the report. Two rows for ERR_NOT_DETECTED look for
    // different parts of the same advice, the switch and the cable.
    const char* expected;
  };
  const Case cases[] = {
      {ERR_PORT_OPEN, PortOpenFailure::kBusy, "COM3 is busy: another program holds it"},
      {ERR_PORT_OPEN, PortOpenFailure::kNotPermitted, "dialout group"},
      {ERR_PORT_OPEN, PortOpenFailure::kMissing, "COM3 does not exist"},
      {ERR_PORT_OPEN, PortOpenFailure::kNotSerial, "COM3 is not a serial device"},
      {ERR_PORT_OPEN, PortOpenFailure::kSettingsRefused,
       "COM3 opened but refused the line settings (8 data bits, no parity, one stop bit, no flow "
       "control): give the serial port the radio's cable is on"},
      {ERR_PORT_OPEN, PortOpenFailure::kUnknown, "Check that COM3 is free"},
      {ERR_NOT_DETECTED, PortOpenFailure::kUnknown,
       "switch S201 of the Selkin is ON and that the radio was powered on after it was turned ON"},
      {ERR_NOT_DETECTED, PortOpenFailure::kUnknown, "RS-232C cable connects it to COM3"},
      {ERR_CANCELLED, PortOpenFailure::kNone, "update it again before you use it"},
      {ERR_TIMEOUT, PortOpenFailure::kNone, "The radio stopped answering: check that it is still"},
      {ERR_VERIFY, PortOpenFailure::kNone, "If the verify fails every time, the radio needs"},
      {ERR_COMM, PortOpenFailure::kNone,
       "Check the RS-232C cable; a lower rate (--rate 9600) may help"},
      {0x2A, PortOpenFailure::kUnknown,
       "The radio refused that step with an error code of its own (0x2A): update it again"},
  };
  for (const Case& c : cases) {
    const std::string report = FailureReport(c.code, "COM3", c.openFailure);
    // Searching backwards from position 0 can match only at the very start, so this asserts that
    // the report begins with the message on a line of its own.
    EXPECT_EQ(report.rfind(std::string(ResultMessageFor(c.code)) + "\n", 0), 0u) << report;
    EXPECT_NE(report.find(c.expected), std::string::npos) << report;
    // The steps to update the radio again come once, after the run's advice.
    EXPECT_EQ(report.find("S201 ON, power it on"), std::string::npos) << report;
  }
  EXPECT_EQ(FailureReport(ERR_CANCELLED, "COM1", PortOpenFailure::kUnknown),
            "Failed!  The firmware has not been updated.\nResult code: 0x92 (146)\n"
            "The update was stopped before the firmware was verified: the radio may hold part of "
            "the new firmware and not start in normal mode, so update it again before you use "
            "it.\n");
}

// Builds the detail of a refusal sent by the radio. The number goes in both as the result code and
// as the value received, so the two places where a report shows it agree.
FailureDetail RadioError(int code, UpdateStep step) {
  FailureDetail d(code, step, FailureCause::kRadioError);
  d.got = static_cast<std::uint32_t>(code);
  return d;
}

// A radio code keeps the window's message for its number, but none of the advice
// meant for the tool's own code of that number: the radio's refusal's own.
TEST(OutcomeTextTest, ARadioCodeIsToldApartFromTheToolsOwn) {
  // Compared as a whole below, so any advice about ports, switches or cables added to a radio's
  // refusal makes the test fail.
  const char* const kRadioRefusal =
      "The radio refused that step with an error code of its own: update it again, and if it "
      "refuses again with the same code, the radio needs service.";
  struct Case {
    int code;
    const char* message;
    const char* toolAdvice;  // what the tool's own code of that number would add
  };
  const Case cases[] = {
      {ERR_PORT_OPEN, "Failed to open serial port.", "Check that COM3 is free"},
      {ERR_NOT_DETECTED, "Could not detect the Selkin.", "switch S201"},
      {ERR_TIMEOUT, "The communication error occurred.", "RS-232C cable"},
      {ERR_COMM, "The communication error occurred.", "RS-232C cable"},
  };
  for (const Case& c : cases) {
    // The report without a detail comes first, to prove that toolAdvice really is what the tool's
    // own code brings. Otherwise a reworded advice would leave the comparison with the radio's
    // report proving little.
    const std::string own = FailureReport(c.code, "COM3", PortOpenFailure::kUnknown);
    EXPECT_NE(own.find(c.toolAdvice), std::string::npos) << own;

    // Code, port and open failure are the same as above; only the detail differs, so it alone must
    // switch the advice.
    const std::string radio = FailureReport(c.code, "COM3", PortOpenFailure::kUnknown,
                                            RadioError(c.code, UpdateStep::kTransitionUpload));
    // snprintf stops at the buffer's size. Should the wording outgrow 512 bytes, the expected text
    // is cut and the comparison fails rather than writing past the end.
    char expected[512];
    std::snprintf(expected, sizeof expected,
                  "%s\nFailed while uploading the transition program: the radio answered with its "
                  "error code 0x%02X.\nResult code: 0x%02X (%d), sent by the radio (not "
                  "selkin-flash's own code of that number)\n%s\n",
                  c.message, c.code, c.code, c.code, kRadioRefusal);
    EXPECT_EQ(radio, expected);
  }
  // A code the tool never makes needs no such warning.
  EXPECT_EQ(FailureReport(0x2A, "COM3", PortOpenFailure::kUnknown,
                          RadioError(0x2A, UpdateStep::kDeviceSelect)),
            std::string("The communication error occurred.\n"
                        "Failed while selecting the device: the radio answered with its error code "
                        "0x2A.\n"
                        "Result code: 0x2A (42), sent by the radio\n") +
                kRadioRefusal + "\n");
}

TEST(OutcomeTextTest, TheDetailLineNamesTheStepTheBlockAndTheBytes) {
  FailureDetail echo = FailureDetail(ERR_COMM, UpdateStep::kBootUpload, FailureCause::kWrongByte);
  // The offset is printed in decimal and the two byte values in hexadecimal, so 0x3C and 0x3D here
  // appear as such.
  echo.offset = 999;
  echo.expected = 0x3C;
  echo.got = 0x3D;
  EXPECT_EQ(FailureReport(ERR_COMM, "COM3", PortOpenFailure::kUnknown, echo),
            "The communication error occurred.\n"
            "Failed while uploading the boot program, byte 999: expected 0x3C, got 0x3D.\n"
            "Result code: 0x99 (153)\n"
            "Check the RS-232C cable; a lower rate (--rate 9600) may help on a long cable, and "
            "selkin-flash --check-cable checks the cable and adapter at every rate.\n");

  FailureDetail late = FailureDetail(ERR_TIMEOUT, UpdateStep::kReadBlock, FailureCause::kNoAnswer);
  late.address = 0x480;
  // For kNoAnswer, expected and got are counts of bytes, not byte values as for kWrongByte: 128 of
  // 129 arrived, so the reply is told as cut short.
  late.expected = 129;
  late.got = 128;
  EXPECT_EQ(DescribeFailure(late),
            "Failed while reading back the block at 0x00000480: the reply stopped after 128 of 129 "
            "bytes.");
  // With nothing received the sentence changes to "no answer in time", and the expected count,
  // still 129, is no longer shown.
  late.got = 0;
  // The same detail is used again, so the block's address must be cleared, as synchronising
  // concerns no block.
  late.address.reset();
  late.step = UpdateStep::kSync;
  EXPECT_EQ(DescribeFailure(late), "Failed while synchronising with the radio: no answer in time.");

  FailureDetail rate = FailureDetail(ERR_COMM, UpdateStep::kRateSelect, FailureCause::kRateRefused);
  // The rate goes into the name of the step, in brackets, rather than into the cause.
  rate.rate = 115200;
  EXPECT_EQ(DescribeFailure(rate),
            "Failed while selecting the rate (115200 bit/s): the port did not take the rate.");

  // A default detail yields an empty string, so a caller can tell from it that there is no
  // sentence to show.
  EXPECT_EQ(DescribeFailure(FailureDetail{}), "") << "nothing recorded, nothing said";

  // A unit the image cannot be cut into is no matter of the cable.
  FailureDetail unit(ERR_COMM, UpdateStep::kProgramPass, FailureCause::kBadUnit);
  // Here got is the unit's size in bytes. The expected report ends at the result code: the usual
  // ERR_COMM advice about the cable is left out and nothing takes its place.
  unit.got = 3;
  EXPECT_EQ(FailureReport(ERR_COMM, "COM3", PortOpenFailure::kUnknown, unit),
            "The communication error occurred.\n"
            "Failed while starting the programming pass: the radio's programming unit of 3 bytes "
            "does not divide the image.\n"
            "Result code: 0x99 (153)\n");
}

// An adapter pulled out mid-update: the window's words for the code stay, the
// advice says what happened and what to do, with nothing of cables or rates.
TEST(OutcomeTextTest, ADeviceThatWentAwayIsToldAsADisconnectedAdapter) {
  // ERR_COMM normally brings advice on the cable and a lower rate. The cause kDeviceGone overrides
  // that, and comparing the full report shows that none of it remains.
  FailureDetail gone(ERR_COMM, UpdateStep::kProgramBlock, FailureCause::kDeviceGone);
  gone.address = 0x1200;
  EXPECT_EQ(FailureReport(ERR_COMM, "/dev/ttyUSB0", PortOpenFailure::kNone, gone),
            "The communication error occurred.\n"
            "Failed while programming the block at 0x00001200: the port's device went away.\n"
            "Result code: 0x99 (153)\n"
            "The serial adapter was disconnected: plug it in again and check that its port is back "
            "(selkin-flash --list).\n");
  // Whatever step it went at, and a wait that ended with it.
  gone = FailureDetail(ERR_TIMEOUT, UpdateStep::kBootUpload, FailureCause::kDeviceGone);
  // A different code and step, and no address, must still lead to the same advice: the cause
  // decides, not the code.
  EXPECT_EQ(FailureAdvice(ERR_TIMEOUT, "COM5", PortOpenFailure::kNone, gone), kDisconnectedAdvice);
}

TEST(OutcomeTextTest, TimeTakenShowsTenthsAndMinutes) {
  using std::chrono::milliseconds;
  // 42049 ms stays below a minute and shows seconds only. 65350 ms leaves 5350 ms after one
  // minute, shown as 05.3: the seconds are padded to two digits once minutes stand before them,
  // and half a tenth is not rounded up.
  EXPECT_EQ(TimeTakenText(milliseconds(42049)), "Time taken: 42.0 s");
  EXPECT_EQ(TimeTakenText(milliseconds(65350)), "Time taken: 1 min 05.3 s");
}

}  // namespace
}  // namespace selkin
