/*
 * Turns the ways a port's update can end into one PortEnding, whose exit status and words fit its
 * result code.
 */
#include "cli/run/RunEvents.h"

#include <chrono>

#include "cli/options/CliOptions.h"
#include "cli/run/OutcomeText.h"
#include "engine/ResultCodes.h"
#include "words/DialogTexts.h"
#include "words/ResultMessages.h"

namespace selkin {

PortEnding NotOpenedEnding() {
  PortEnding ending;
  ending.result = ERR_PORT_OPEN;
  ending.exitStatus = ExitStatusForResult(ERR_PORT_OPEN);
  ending.words = ResultMessageFor(ERR_PORT_OPEN);
  ending.detail = FailureDetail(ERR_PORT_OPEN, UpdateStep::kPortOpen, FailureCause::kOpenFailed);
  return ending;
}

PortEnding NotStartedEnding() {
  PortEnding ending;
  // The engine gave no result here, so result, detail and seconds keep their defaults.
  ending.exitStatus = kExitNotStarted;
  ending.words = kStartRefusedText;
  return ending;
}

PortEnding UpdateEnding(const RadioUpdateOutcome& outcome) {
  // Tested before outcome.result is read: a 0 there would otherwise be told as a completed update.
  if (!outcome.started) return NotStartedEnding();
  PortEnding ending;
  ending.result = outcome.result;
  ending.exitStatus = ExitStatusForResult(outcome.result);
  ending.words = outcome.result == 0 ? kCompletedText : ResultMessageFor(outcome.result);
  ending.detail = outcome.detail;
  // Fractions are kept: 1500 ms becomes 1.5.
  ending.seconds = std::chrono::duration<double>(outcome.elapsed).count();
  return ending;
}

}  // namespace selkin
