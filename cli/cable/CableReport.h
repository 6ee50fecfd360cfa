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

// What the port is, for the advice on what slows its turns: where to lower
// an adapter's latency timer on this platform, and a UART's receive FIFO.
struct PortHint {
  PortSyntax syntax = PortSyntax::kPosix;
  // Linux: the device, and the adapter's sysfs latency timer when it has one.
  std::string device;
  std::string timerFile;
  // Linux: an 8250's receive FIFO trigger in bytes as the check found it (-1:
  // none), whether the check lowered it to 1 as an update will, and the
  // command that lowers it by hand.
  int receiveTriggerBytes = -1;
  bool triggerLowered = false;
  std::string triggerCommand;
  // Windows: a port of the system's own serial driver (a 16550-type UART),
  // whose receive FIFO only Device Manager sets.
  bool windowsUart = false;

  // Whether the turns were timed through a receive FIFO above 1 byte that an
  // update will not lower.
  bool FifoStays() const;
};

struct CableVerdict {
  int status = 0;
  std::string conclusion;  // one line, without the newline
};

// The conclusion for the rates checked, highest first, with the prediction
// for an update where there is one.
CableVerdict Conclude(const std::vector<RateCheck>& rates,
                      const std::optional<UpdatePrediction>& prediction, const PortHint& hint);

// Lines of the table.
std::string RateRow(const RateCheck& check);
std::string TurnaroundRow(const Turnaround& turnaround);
// The turns at the link-up's rate; "" when that is the rate timed above.
std::string LinkTurnaroundRow(const Turnaround& turnaround);
// The receive FIFO's trigger as the check ran with it; "" for a port without one.
std::string ReceiveFifoRow(const PortHint& hint);
std::string PredictionRow(const UpdatePrediction& prediction);

// "56 s" for a prediction of 55.6 s.
std::string WholeSeconds(std::chrono::nanoseconds duration);
// Milliseconds with two decimals: "0.36".
std::string Milliseconds(std::chrono::nanoseconds duration);

}  // namespace selkin
