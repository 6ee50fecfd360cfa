#pragma once

#include <chrono>
#include <string>

#include "engine/FailureDetail.h"
#include "serial/SerialDriver.h"

namespace selkin {

// What the user can try after a failure with `code`; "" when there is nothing
// useful to add. `port` names the port as messages do. `detail`, where known,
// rules the advice: a code the radio sent gets none of the advice meant for the
// tool's own code of that number, a failure that is not on the line no cable
// advice, and a looped cable's echo is told as such. `rateFixed`: the user gave
// a rate (not "Auto"), so a rate the radio refused may be left to Auto.
std::string FailureAdvice(int code, const std::string& port, PortOpenFailure openFailure,
                          const FailureDetail& detail = {}, bool rateFixed = false);

// The advice for a line that gives back what was sent.
inline constexpr const char* kLoopedLineAdvice =
    "The line gives back every byte sent, as a cable does whose pins 2 and 3 are joined for "
    "--check-cable: take the loop out and plug the radio in.";

// The advice for a port whose device went away mid-update (a USB adapter
// pulled out): the radio stays in boot mode and can be updated again.
inline constexpr const char* kDisconnectedAdvice =
    "The serial adapter was disconnected: plug it in again and check that its port is back "
    "(selkin-flash --list).";

// A read or write on the port failed without its device being gone: neither
// the cable nor the rate is to blame.
inline constexpr const char* kPortCallFailedAdvice =
    "The serial port stopped working mid-update: check that the adapter is still plugged in and "
    "its port is there (selkin-flash --list).";

// How a radio whose update failed is updated again, told once after the advice.
inline constexpr const char* kUpdateAgainSteps =
    "power it off, leave the switch S201 ON, power it on, and update it again";
// The line that tells it after a failed update of one radio.
std::string UpdateAgainText();

// The whole failure report: the window's message (ResultMessageFor); where the update failed, when
// `detail` tells; the code in hex, and whether the radio sent it; and the advice.
// A code the radio sent gets none of the advice meant for the tool's own codes,
// even where it shares its number with one of them.
std::string FailureReport(int code, const std::string& port, PortOpenFailure openFailure,
                          const FailureDetail& detail = {}, bool rateFixed = false);

// The report of a port that could not be opened, in the words the update's own
// open failure gets, for a run that ends before the update starts.
std::string OpenFailureReport(const std::string& port, PortOpenFailure openFailure);

// "Time taken: 1 min 05.3 s" or "Time taken: 42.0 s".
std::string TimeTakenText(std::chrono::steady_clock::duration elapsed);

// The process exit status for an update result: 0, or the result code itself
// when it fits an exit status (every code the engine or the radio produces
// does); 1 for any other value.
int ExitStatusForResult(int code);

}  // namespace selkin
