#include "cli/OutcomeText.h"

#include <cstdio>

#include "cli/CliOptions.h"
#include "engine/ResultCodes.h"

namespace selkin {
namespace {

struct ResultMessageRow {
  int code;
  const char* text;
};

constexpr const char* kCommError = "The communication error occurred.";

// Scanned from the first row; the row with code -1 ends the table and gives the
// message for every code no other row holds.
constexpr ResultMessageRow kResultMessages[] = {
    {0x11, kCommError},
    {0x12, kCommError},
    {0x21, kCommError},
    {0x22, kCommError},
    {0x23, kCommError},
    {0x24, kCommError},
    {0x25, kCommError},
    {0x26, kCommError},
    {0x27, kCommError},
    {0x28, kCommError},
    {0x29, kCommError},
    {0x2A, kCommError},
    {0x2B, kCommError},
    {0x51, kCommError},
    {0x52, kCommError},
    {0x53, kCommError},
    {0x80, kCommError},
    {ERR_PORT_OPEN, "Failed to open serial port."},
    {ERR_NOT_DETECTED, "Could not detect the Selkin."},
    {ERR_CANCELLED, "Failed!  The firmware has not been updated."},
    {ERR_TIMEOUT, kCommError},
    {ERR_VERIFY, "Verify error."},
    {ERR_COMM, kCommError},
    {-1, "The unexpected error occurred."},
};

// The radio may send a number that equals one of these, so a match alone does not tell who
// produced the code; FailureReport asks the detail for that.
bool IsEngineCode(int code) {
  return code == ERR_PORT_OPEN || code == ERR_NOT_DETECTED || code == ERR_CANCELLED ||
         code == ERR_TIMEOUT || code == ERR_VERIFY || code == ERR_COMM;
}

// When the platform gave no reason the user can act on.
std::string UnknownOpenFailureAdvice(const std::string& port) {
  if (NativePortSyntax() == PortSyntax::kWindows) {
    return "Check that " + port +
           " is free (no other program holds it) and that it is a serial port.";
  }
  return "Check that " + port +
         " is free and that you may use it (members of the dialout group may).";
}

}  // namespace

const char* OutcomeMessage(int code) {
  const ResultMessageRow* row = kResultMessages;
  while (row->code != code && row->code != -1) ++row;
  return row->text;
}

const char* SuccessText() {
  return "Completed!  The firmware has been updated.";
}

const char* ReturnToNormalText() {
  return "To return the Selkin to normal mode: \n\n"
         "1. Remove the power supply cable from the Selkin.\n"
         "2. Remove the RS-232C cable from the Selkin.\n"
         "3. Turn the switch (S201) OFF.\n"
         "4. Reattach the top cover of the Selkin.\n"
         "5. Reconnect the power supply cable to the Selkin.\n"
         "6. Execute the FULL RESET of the Selkin.";
}

const char* PreparationText() {
  return "To rewrite Firmware:\n\n"
         "1. Remove the power supply cable from the Selkin.\n"
         "2. Remove the top cover of the Selkin.\n"
         "3. Turn the switch (S201) ON.\n"
         "4. Connect the RS-232C cable to the Selkin.\n"
         "5. Reconnect the power supply cable to the Selkin.";
}

// The open failure matters only for ERR_PORT_OPEN; for other codes it is ignored, so a leftover
// reason does no harm.
std::string FailureAdvice(int code, const std::string& port, PortOpenFailure openFailure) {
  switch (code) {
    case ERR_PORT_OPEN:
      switch (openFailure) {
        case PortOpenFailure::kBusy:
          return port + " is busy: another program holds it. Close that program and try again.";
        case PortOpenFailure::kNotPermitted:
          return "You are not permitted to open " + port +
                 ": add your user to the dialout group (sudo usermod -aG dialout $USER), "
                 "then log in again.";
        case PortOpenFailure::kMissing:
          return port +
                 " does not exist: check that the cable or adapter is plugged in "
                 "(selkin-flash --list shows the usable ports).";
        case PortOpenFailure::kNotSerial:
          return port +
                 " is not a serial device: give the serial port the radio's cable is on "
                 "(selkin-flash --list shows the usable ports).";
        case PortOpenFailure::kSettingsRefused:
          return port +
                 " opened but refused the line settings (8 data bits, no parity, one stop bit, "
                 "no flow control).";
        case PortOpenFailure::kNone:
        case PortOpenFailure::kUnknown:
          return UnknownOpenFailureAdvice(port);
      }
      return "";
    case ERR_NOT_DETECTED:
      return "Check that switch S201 of the Selkin is ON, that the radio is powered and that "
             "the RS-232C cable connects it to " +
             port + ".";
    case ERR_TIMEOUT:
    case ERR_COMM:
      return "Check the RS-232C cable; a lower rate (--rate 9600) may help on a long cable.";
    case ERR_CANCELLED:
    case ERR_VERIFY:
      return "";
    default:
      // Other one-byte codes are quoted as the radio's answer, so 21 reads "0x15". FailureReport
      // gets here only when the detail did not already name the radio as the sender.
      if (code > 0 && code <= 0xFF && !IsEngineCode(code)) {
        char text[64];
        std::snprintf(text, sizeof text, "The radio answered with error code 0x%02X.", code);
        return text;
      }
      return "";
  }
}

std::string FailureReport(int code, const std::string& port, PortOpenFailure openFailure) {
  char codeLine[48];
  std::snprintf(codeLine, sizeof codeLine, "Result code: 0x%02X (%d)", static_cast<unsigned>(code),
                code);
  std::string report = OutcomeMessage(code);
  report += '\n';
  report += codeLine;
  report += '\n';
  const std::string advice = FailureAdvice(code, port, openFailure);
  if (!advice.empty()) report += advice + '\n';
  return report;
}

std::string TimeTakenText(std::chrono::steady_clock::duration elapsed) {
  // Whole tenths, cut off and not rounded: 59,990 ms gives 599 and prints "59.9 s", so the short
  // form never shows 60.0.
  const long long tenths =
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
  char text[64];
  // 600 tenths make a minute. For 65,390 ms, tenths is 653: 653 / 600 is 1 minute, the remaining
  // 53 give 05 seconds, and the last digit is 3, so the text is "1 min 05.3 s".
  if (tenths >= 600) {
    std::snprintf(text, sizeof text, "Time taken: %lld min %02lld.%lld s", tenths / 600,
                  (tenths % 600) / 10, tenths % 10);
  } else {
    std::snprintf(text, sizeof text, "Time taken: %lld.%lld s", tenths / 10, tenths % 10);
  }
  return text;
}

int ExitStatusForResult(int code) {
  // POSIX passes on only the low eight bits of an exit status, so 256 returned as it is would look
  // like success; values outside 0 to 255 become 1 instead.
  if (code >= 0 && code <= 0xFF) return code;
  return 1;
}

}  // namespace selkin
