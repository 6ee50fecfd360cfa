#pragma once

#include <chrono>
#include <string>

#include "serial/SerialDriver.h"

namespace selkin {

// The window's words for a result code: the first row of its table that holds
// the code, or "The unexpected error occurred." for any other (0 included).
const char* OutcomeMessage(int code);

// The window's two success texts, to the letter.
const char* SuccessText();
const char* ReturnToNormalText();

// The window's preparation steps, without its closing sentence about the OK button.
const char* PreparationText();

// What the user can try after a failure with `code`; "" when there is nothing
// useful to add. `port` names the port as the user gave it.
std::string FailureAdvice(int code, const std::string& port, PortOpenFailure openFailure);

// The whole failure report: the window's message, the code in hex, and the advice.
std::string FailureReport(int code, const std::string& port, PortOpenFailure openFailure);

// "Time taken: 1 min 05.3 s" or "Time taken: 42.0 s".
std::string TimeTakenText(std::chrono::steady_clock::duration elapsed);

// The process exit status for an update result: 0, or the result code itself
// when it fits an exit status (every code the engine or the radio produces
// does); 1 for any other value.
int ExitStatusForResult(int code);

}  // namespace selkin
