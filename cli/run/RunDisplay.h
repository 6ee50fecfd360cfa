#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/process/OutputPatience.h"
#include "cli/run/FlashRun.h"
#include "cli/run/PortOutcome.h"
#include "cli/terminal/ProgressLine.h"

namespace selkin {

// What a run shows while its ports are updated, whatever their number: one
// port gets the progress line (ProgressDisplay), several a line each
// (BenchDisplay). Any thread may call; nothing waits for the output.
class RunDisplay {
 public:
  virtual ~RunDisplay() = default;
  virtual void Show(std::size_t port, const ProgressSnapshot& snapshot) = 0;
  // A line about one port, or about the whole run.
  virtual void Note(std::size_t port, const std::string& text) = 0;
  virtual void Note(const std::string& text) = 0;
  // A stop has turned into a cancel of every update; said once.
  virtual void Cancelling() = 0;
  virtual void Ended(std::size_t port, const PortOutcome& outcome) = 0;
  // Ends the progress output (see ProgressDisplay::Finish).
  virtual bool Finish(const OutputPatience& patience,
                      std::optional<std::chrono::milliseconds> limit) = 0;
};

std::unique_ptr<RunDisplay> MakeRunDisplay(const std::vector<PortRun>& ports,
                                           const RunOutput& output);

}  // namespace selkin
