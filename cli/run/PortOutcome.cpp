#include "cli/run/PortOutcome.h"

#include <chrono>

#include "cli/options/CliOptions.h"
#include "cli/run/OutcomeText.h"
#include "engine/ResultCodes.h"
#include "words/DialogTexts.h"
#include "words/ResultMessages.h"

namespace selkin {

PortOutcome NotOpenedOutcome(PortOpenFailure why) {
  PortOutcome outcome;
  outcome.kind = PortOutcome::Kind::kNotOpened;
  outcome.result = ERR_PORT_OPEN;
  outcome.exitStatus = ExitStatusForResult(ERR_PORT_OPEN);
  outcome.words = ResultMessageFor(ERR_PORT_OPEN);
  outcome.detail = FailureDetail(ERR_PORT_OPEN, UpdateStep::kPortOpen, FailureCause::kOpenFailed);
  outcome.openFailure = why;
  return outcome;
}

PortOutcome NoRateOutcome() {
  PortOutcome outcome;
  outcome.kind = PortOutcome::Kind::kNoRate;
  outcome.exitStatus = kExitNotStarted;
  outcome.words = kStartRefusedText;
  return outcome;
}

PortOutcome UpdateOutcome(const RadioUpdateOutcome& update, PortOpenFailure openFailure,
                          bool rateFixed) {
  PortOutcome outcome;
  outcome.rateFixed = rateFixed;
  if (!update.started) {
    outcome.kind = PortOutcome::Kind::kStartRefused;
    outcome.exitStatus = kExitNotStarted;
    outcome.words = kStartRefusedText;
    return outcome;
  }
  outcome.result = update.result;
  outcome.exitStatus = ExitStatusForResult(update.result);
  outcome.words = update.result == 0 ? kCompletedText : ResultMessageFor(update.result);
  outcome.detail = update.detail;
  if (update.result == ERR_PORT_OPEN && !update.detail.FromRadio()) {
    outcome.openFailure = openFailure;
  }
  outcome.seconds = std::chrono::duration<double>(update.elapsed).count();
  outcome.linkRate = update.linkRate;
  outcome.workingRate = update.workingRate;
  return outcome;
}

std::string AdviceFor(const PortOutcome& outcome, const std::string& port) {
  switch (outcome.kind) {
    case PortOutcome::Kind::kNoRate:
      return port +
             " takes none of the rates 115200 to 2400 with 8 data bits, no parity and one stop "
             "bit: check that it is the serial port the radio's cable is on.";
    case PortOutcome::Kind::kStartRefused:
      return "";
    case PortOutcome::Kind::kNotOpened:
    case PortOutcome::Kind::kUpdated:
      break;
  }
  if (!outcome.result || *outcome.result == 0) return "";
  return FailureAdvice(*outcome.result, port, outcome.openFailure, outcome.detail,
                       outcome.rateFixed);
}

const char* OpenFailureName(PortOpenFailure why) {
  switch (why) {
    case PortOpenFailure::kNone:
      return nullptr;
    case PortOpenFailure::kUnknown:
      return "unknown";
    case PortOpenFailure::kBusy:
      return "busy";
    case PortOpenFailure::kNotPermitted:
      return "notPermitted";
    case PortOpenFailure::kMissing:
      return "missing";
    case PortOpenFailure::kNotSerial:
      return "notSerial";
    case PortOpenFailure::kSettingsRefused:
      return "settingsRefused";
  }
  return "unknown";
}

}  // namespace selkin
