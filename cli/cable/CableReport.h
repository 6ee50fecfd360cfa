#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/cable/CableCheck.h"
#include "cli/cable/UpdatePrediction.h"
#include "cli/options/CliOptions.h"

namespace selkin {

// Exit statuses of --check-cable besides 0 (every rate passed) and the
// update's own 144 (the port could not be opened), 146 (cancelled) and 153
// (the port failed during the check).
// An update can run through this cable, but not at every rate.
inline constexpr int kExitCableSomeRates = 3;
// No update can run through it: nothing came back, no rate works, or none of
// the rates the link-up needs.
inline constexpr int kExitCableNoUpdate = 4;

// "ok", "nothing came back", "5 of 64 bytes wrong", "the port does not take this rate".
std::string RateOutcomeText(const RateCheck& check);
// The same as a word for scripts: ok, nothing, wrong, refused.
const char* RateOutcomeName(RateOutcome outcome);

// Where to lower an adapter's latency timer on this platform.
struct LatencyHint {
  PortSyntax syntax = PortSyntax::kPosix;
  // Linux: the device, and the adapter's sysfs latency timer when it has one.
  std::string device;
  std::string timerFile;
};

struct CableVerdict {
  int status = 0;
  std::string conclusion;  // one line, without the newline
};

// The conclusion for the rates checked, highest first, with the prediction
// for an update where there is one.
CableVerdict Conclude(const std::vector<RateCheck>& rates,
                      const std::optional<UpdatePrediction>& prediction, const LatencyHint& hint);

// Lines of the table.
std::string RateRow(const RateCheck& check);
std::string TurnaroundRow(const Turnaround& turnaround);
std::string PredictionRow(const UpdatePrediction& prediction);

// "56 s" for a prediction of 55.6 s.
std::string WholeSeconds(std::chrono::nanoseconds duration);
// Milliseconds with two decimals: "0.36".
std::string Milliseconds(std::chrono::nanoseconds duration);

}  // namespace selkin
