#include "cli/OutcomeText.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ResultCodes.h"

namespace selkin {
namespace {

struct OutcomeRow {
  int code;
  const char* message;
  int exitStatus;
};

TEST(OutcomeTextTest, MessagesAndExitStatusFollowTheResultTable) {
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
    EXPECT_STREQ(OutcomeMessage(row.code), row.message) << row.code;
    EXPECT_EQ(ExitStatusForResult(row.code), row.exitStatus) << row.code;
  }
  EXPECT_EQ(ExitStatusForResult(0), 0);
}

TEST(OutcomeTextTest, FailureReportGivesCodeAndWhatToTry) {
  struct Case {
    int code;
    PortOpenFailure openFailure;
    const char* expected;
  };
  const Case cases[] = {
      {ERR_PORT_OPEN, PortOpenFailure::kBusy, "COM3 is busy: another program holds it"},
      {ERR_PORT_OPEN, PortOpenFailure::kNotPermitted, "dialout group"},
      {ERR_PORT_OPEN, PortOpenFailure::kMissing, "COM3 does not exist"},
      {ERR_PORT_OPEN, PortOpenFailure::kNotSerial, "COM3 is not a serial device"},
      {ERR_PORT_OPEN, PortOpenFailure::kSettingsRefused, "COM3 opened but refused the line"},
      {ERR_PORT_OPEN, PortOpenFailure::kUnknown, "Check that COM3 is free"},
      {ERR_NOT_DETECTED, PortOpenFailure::kUnknown, "switch S201"},
      {ERR_NOT_DETECTED, PortOpenFailure::kUnknown, "RS-232C cable"},
      {0x2A, PortOpenFailure::kUnknown, "error code 0x2A"},
  };
  for (const Case& c : cases) {
    const std::string report = FailureReport(c.code, "COM3", c.openFailure);
    EXPECT_EQ(report.rfind(std::string(OutcomeMessage(c.code)) + "\n", 0), 0u) << report;
    EXPECT_NE(report.find(c.expected), std::string::npos) << report;
  }
  EXPECT_EQ(FailureReport(ERR_CANCELLED, "COM1", PortOpenFailure::kUnknown),
            "Failed!  The firmware has not been updated.\nResult code: 0x92 (146)\n");
}

TEST(OutcomeTextTest, TimeTakenShowsTenthsAndMinutes) {
  using std::chrono::milliseconds;
  EXPECT_EQ(TimeTakenText(milliseconds(42049)), "Time taken: 42.0 s");
  EXPECT_EQ(TimeTakenText(milliseconds(65350)), "Time taken: 1 min 05.3 s");
}

}  // namespace
}  // namespace selkin
