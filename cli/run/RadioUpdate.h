#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "cli/run/FlashRun.h"
#include "cli/terminal/ProgressLine.h"
#include "engine/FailureDetail.h"
#include "engine/ResultCodes.h"
#include "engine/Sleeper.h"
#include "serial/SerialDriver.h"
#include "serial/WakeSignal.h"

namespace selkin {

// The steps of one radio's update that a run of one port and a run of many
// share: the rate probe for "Auto", and the engine driven to its outcome.

enum class RateProbeOutcome {
  kUsable,     // `mask` holds the rates the port took
  kNotOpened,  // the probe could not open the port (the driver says why)
  kNoRate,     // the port opened but took none of the rates
};

struct RateProbeResult {
  RateProbeOutcome outcome = RateProbeOutcome::kUsable;
  std::uint32_t mask = 0;
};

// With "Auto", the rate mask the window would hold after the user picked this
// port; with a fixed rate nothing is probed and the mask stays empty.
RateProbeResult ProbeRates(const UpdateRequest& request, SerialDriver& driver);

// The line that refuses a port that takes no rate, with the program name.
std::string NoRateReport(const std::string& portLabel);

// What one update tells while it runs. Called from the engine's notification
// thread, from the thread that opened the port and from the one that turns a
// stop into a cancel: neither may wait for an output.
struct RadioUpdateHooks {
  std::function<void(const ProgressSnapshot&)> progress;
  std::function<void(const std::string&)> note;
};

// The note told once a stop has turned into a cancel.
inline constexpr const char* kCancellingText =
    "Cancelling: waiting for the update to stop and give the port back...";
// Told before the success of an update that the cancel came too late for, so
// that the line above does not read as if it was stopped.
inline constexpr const char* kStopTooLateText =
    "The stop came too late: the update had already completed.";
inline constexpr const char* kStopTooLateForSomeText =
    "The stop came too late for the updates that had already completed.";

struct RadioUpdateOutcome {
  bool started = false;  // false: the engine refused the request
  int result = ERR_COMM;
  FailureDetail detail;  // where it failed; empty after a success
  std::chrono::steady_clock::duration elapsed{};
  std::uint32_t linkRate = 0;  // as the engine settled on them (0: not got that far)
  std::uint32_t workingRate = 0;
  // The phase the progress snapshot showed at the end (0: none began): a phase
  // that began after the last tick is still one the update went through.
  std::int16_t phase = 0;
};

// Runs one update through `driver` until its completion message. `interrupt`
// raised cancels it; this returns only once the engine has given the port back.
RadioUpdateOutcome DriveUpdate(const UpdateRequest& request, std::uint32_t mask,
                               SerialDriver& driver, Sleeper& sleeper,
                               const RadioUpdateHooks& hooks, const WakeSignal& interrupt);

}  // namespace selkin
