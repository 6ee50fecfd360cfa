#include "cli/run/OutcomeText.h"

#include <cstdio>

#include "cli/options/CliOptions.h"
#include "engine/BootCommands.h"
#include "engine/ResultCodes.h"
#include "words/ResultMessages.h"

namespace selkin {
namespace {

// Failures that have nothing to do with the cable or the line rate: advice
// about those would send the user the wrong way.
bool FailedOffTheLine(const FailureDetail& detail) {
  switch (detail.cause) {
    case FailureCause::kTimerRefused:
    case FailureCause::kSetupFailed:
    case FailureCause::kNoBuffer:
    case FailureCause::kBadUnit:
      return true;
    default:
      return false;
  }
}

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

// A step the radio refused with a code of its own (`code`: " (0x2A)", or "" where
// the line above names it): a disturbed line can make it refuse once.
std::string RadioRefusalAdvice(const std::string& code) {
  return "The radio refused that step with an error code of its own" + code +
         ": update it again, and if it refuses again with the same code, the radio needs "
         "service.";
}

// The radio refused the working rate the user gave (0x24 to the new-rate
// request): with Auto the tool itself goes down the rates the radio takes.
bool RefusedTheRateGiven(const FailureDetail& detail, bool rateFixed) {
  return rateFixed && detail.FromRadio() && detail.step == UpdateStep::kRateRequest &&
         detail.got == RADIO_RATE_REJECTED;
}

}  // namespace

std::string FailureAdvice(int code, const std::string& port, PortOpenFailure openFailure,
                          const FailureDetail& detail, bool rateFixed) {
  if (RefusedTheRateGiven(detail, rateFixed)) {
    return "The radio does not take that rate: --rate Auto, or a lower rate, may work.";
  }
  // The number alone would read as the tool's own code of that value, and
  // advice about ports and cables would mislead.
  if (detail.FromRadio()) return RadioRefusalAdvice("");
  if (FailedOffTheLine(detail)) return "";
  if (LineEchoesWhatWasSent(detail)) return kLoopedLineAdvice;
  // Neither the cable nor the rate: the port itself is gone, or its calls fail.
  if (detail.cause == FailureCause::kDeviceGone) return kDisconnectedAdvice;
  if (detail.cause == FailureCause::kWriteFailed || detail.cause == FailureCause::kReadFailed) {
    return kPortCallFailedAdvice;
  }
  switch (code) {
    case ERR_PORT_OPEN:
      switch (openFailure) {
        case PortOpenFailure::kBusy:
          return port + " is busy: another program holds it. Close that program and try again.";
        case PortOpenFailure::kNotPermitted:
          return "You are not permitted to open " + port +
                 ": add your user to the dialout group (sudo usermod -aG dialout $USER), "
                 "then log out and in again.";
        case PortOpenFailure::kMissing:
          return port +
                 " does not exist: check that the cable or adapter is plugged in "
                 "(selkin-flash --list shows every serial port and its state).";
        case PortOpenFailure::kNotSerial:
          return port +
                 " is not a serial device: give the serial port the radio's cable is on "
                 "(selkin-flash --list shows every serial port and its state).";
        case PortOpenFailure::kSettingsRefused:
          return port +
                 " opened but refused the line settings (8 data bits, no parity, one stop bit, "
                 "no flow control): give the serial port the radio's cable is on "
                 "(selkin-flash --list shows every serial port and its state).";
        case PortOpenFailure::kNone:
        case PortOpenFailure::kUnknown:
          return UnknownOpenFailureAdvice(port);
      }
      return "";
    case ERR_NOT_DETECTED:
      return "Check that switch S201 of the Selkin is ON and that the radio was powered on after "
             "it was turned ON (only then does it start in boot mode), and that the RS-232C "
             "cable connects it to " +
             port + "; selkin-flash --check-cable checks the cable and adapter.";
    case ERR_CANCELLED:
      return "The update was stopped before the firmware was verified: the radio may hold part "
             "of the new firmware and not start in normal mode, so update it again before you "
             "use it.";
    case ERR_TIMEOUT:
      return "The radio stopped answering: check that it is still powered and that the RS-232C "
             "cable is firmly in at both ends; a lower rate (--rate 9600) may help on a long "
             "cable.";
    case ERR_VERIFY:
      return "The firmware was written, but what was read back differs: update the radio again. "
             "If the verify fails every time, the radio needs service.";
    case ERR_COMM:
      return "Check the RS-232C cable; a lower rate (--rate 9600) may help on a long cable, and "
             "selkin-flash --check-cable checks the cable and adapter at every rate.";
    default:
      if (code > 0 && code <= 0xFF && !IsEngineCode(code)) {
        char named[16];
        std::snprintf(named, sizeof named, " (0x%02X)", static_cast<unsigned>(code));
        return RadioRefusalAdvice(named);
      }
      return "";
  }
}

std::string FailureReport(int code, const std::string& port, PortOpenFailure openFailure,
                          const FailureDetail& detail, bool rateFixed) {
  char codeLine[48];
  std::snprintf(codeLine, sizeof codeLine, "Result code: 0x%02X (%d)", static_cast<unsigned>(code),
                code);
  std::string report = ResultMessageFor(code);
  report += '\n';
  const std::string where = DescribeFailure(detail);
  if (!where.empty()) report += where + '\n';
  report += codeLine;
  if (detail.FromRadio()) {
    report += IsEngineCode(code)
                  ? ", sent by the radio (not selkin-flash's own code of that number)"
                  : ", sent by the radio";
  }
  report += '\n';
  const std::string advice = FailureAdvice(code, port, openFailure, detail, rateFixed);
  if (!advice.empty()) report += advice + '\n';
  return report;
}

std::string UpdateAgainText() {
  return std::string("A radio whose update failed can be updated again: ") + kUpdateAgainSteps +
         ".";
}

std::string OpenFailureReport(const std::string& port, PortOpenFailure openFailure) {
  return FailureReport(
      ERR_PORT_OPEN, port, openFailure,
      FailureDetail(ERR_PORT_OPEN, UpdateStep::kPortOpen, FailureCause::kOpenFailed));
}

std::string TimeTakenText(std::chrono::steady_clock::duration elapsed) {
  const long long tenths =
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
  char text[64];
  if (tenths >= 600) {
    std::snprintf(text, sizeof text, "Time taken: %lld min %02lld.%lld s", tenths / 600,
                  (tenths % 600) / 10, tenths % 10);
  } else {
    std::snprintf(text, sizeof text, "Time taken: %lld.%lld s", tenths / 10, tenths % 10);
  }
  return text;
}

int ExitStatusForResult(int code) {
  if (code >= 0 && code <= 0xFF) return code;
  return 1;
}

}  // namespace selkin
