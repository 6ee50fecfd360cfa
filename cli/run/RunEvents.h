#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/run/FlashRun.h"
#include "cli/run/RadioUpdate.h"
#include "cli/terminal/ProgressLine.h"
#include "engine/FailureDetail.h"

namespace selkin {

// How one port's part of a run ended, as the record of the run tells it.
struct PortEnding {
  // The update's result code (0 after a success); empty when no update ran
  // (no usable rate, the engine refused to start).
  std::optional<int> result;
  int exitStatus = 0;             // what this port alone would end the program with
  std::string words;              // the window's words for it
  FailureDetail detail;           // where it failed, when that is known
  std::optional<double> seconds;  // from the update's start to its end, when it ran
};

PortEnding NotOpenedEnding();
PortEnding NotStartedEnding();
PortEnding UpdateEnding(const RadioUpdateOutcome& outcome);

// What happens in a run, for a record a script reads (--json). Every call may
// come from any port's threads; an implementation must never wait for its
// output there.
class RunEvents {
 public:
  virtual ~RunEvents() = default;
  // The port's update is about to start; `mask` is the probe's rate mask
  // (empty for a fixed rate).
  virtual void PortStarted(const UpdateRequest& request, std::uint32_t mask) = 0;
  // Every progress tick of the port's update.
  virtual void Progress(const std::string& portLabel, const ProgressSnapshot& snapshot) = 0;
  virtual void PortEnded(const std::string& portLabel, const PortEnding& ending) = 0;
};

}  // namespace selkin
