#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "cli/port/ByteCountingDriver.h"
#include "cli/record/JsonRecord.h"
#include "cli/run/RunEvents.h"

namespace selkin {

// An update's events in the run's record (--json): each port's start, its
// phases, its progress at most every 500 ms, and its end.
class JsonRunEvents final : public RunEvents {
 public:
  explicit JsonRunEvents(JsonRecord& record) : record_(record) {}

  // The port's bytes are counted by `counter`, which outlives the run.
  void CountBytes(const std::string& recordLabel, const ByteCountingDriver& counter);

  void PortStarted(const UpdateRequest& request, std::uint32_t mask) override;
  void Progress(const std::string& recordLabel, const ProgressSnapshot& snapshot) override;
  void PortEnded(const std::string& recordLabel, const PortOutcome& outcome,
                 const std::string& advice, const std::optional<std::string>& log) override;

  // How often a port's progress is told at most.
  static constexpr std::chrono::milliseconds kProgressInterval{500};

 private:
  struct PortState {
    std::optional<std::int16_t> phase;
    std::optional<std::chrono::steady_clock::time_point> lastProgress;
    const ByteCountingDriver* counter = nullptr;
  };

  JsonRecord& record_;
  std::mutex mutex_;
  std::map<std::string, PortState> ports_;
};

// The rates of `mask` as a JSON array of numbers, highest first.
std::string JsonRates(std::uint32_t mask);

}  // namespace selkin
