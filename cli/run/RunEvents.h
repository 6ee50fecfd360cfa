#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/run/FlashRun.h"
#include "cli/run/PortOutcome.h"
#include "cli/terminal/ProgressLine.h"

namespace selkin {

// What happens to each port of an update run, for a record a script reads
// (--json). Ports are named by UpdateRequest::recordLabel. Every call may come
// from any port's threads; an implementation must never wait for its output
// there.
class RunEvents {
 public:
  virtual ~RunEvents() = default;
  // The port's update is about to start; `mask` is the probe's rate mask
  // (empty for a fixed rate).
  virtual void PortStarted(const UpdateRequest& request, std::uint32_t mask) = 0;
  // Every progress tick of the port's update.
  virtual void Progress(const std::string& recordLabel, const ProgressSnapshot& snapshot) = 0;
  // `advice` is what the run tells the user to try, or ""; `log` the file the
  // port's update log was written to (its own bytes), if one was.
  virtual void PortEnded(const std::string& recordLabel, const PortOutcome& outcome,
                         const std::string& advice, const std::optional<std::string>& log) = 0;
};

}  // namespace selkin
