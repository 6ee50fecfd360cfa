#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/port/ByteCountingDriver.h"
#include "cli/process/OutputPatience.h"
#include "cli/run/RunEvents.h"
#include "cli/terminal/QueuedOutput.h"

namespace selkin {

// The record of a run for a script (--json): one JSON object a line, written
// by a thread of its own so that no port's update waits for it. cli/README.md
// lists every object and its fields.
class JsonRunEvents final : public RunEvents {
 public:
  explicit JsonRunEvents(std::ostream& target);

  void RunStarted(const std::string& version, const std::string& imageData,
                  const std::vector<std::string>& portLabels);
  // The port's bytes are counted by `counter`, which outlives the run.
  void CountBytes(const std::string& portLabel, const ByteCountingDriver& counter);

  void PortStarted(const UpdateRequest& request, std::uint32_t mask) override;
  void Progress(const std::string& portLabel, const ProgressSnapshot& snapshot) override;
  void PortEnded(const std::string& portLabel, const PortEnding& ending) override;

  // --list: one usable port.
  void Listed(const std::string& portName, const std::string& device,
              const std::string& description, std::uint32_t mask);
  void RunEnded(int exitStatus);

  // Waits for the record to be written, as long as `patience` allows.
  bool Finish(const OutputPatience& patience);

  // How often a port's progress is told at most.
  static constexpr std::chrono::milliseconds kProgressInterval{500};

 private:
  struct PortState {
    std::optional<std::int16_t> phase;
    std::optional<std::chrono::steady_clock::time_point> lastProgress;
    const ByteCountingDriver* counter = nullptr;
  };
  double SecondsSinceStart() const;
  void Emit(const std::string& line);

  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  std::map<std::string, PortState> ports_;
  QueuedOutput output_;
};

}  // namespace selkin
