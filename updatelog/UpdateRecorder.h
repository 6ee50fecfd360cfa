#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "engine/FailureDetail.h"
#include "updatelog/TraceRing.h"
#include "updatelog/UpdateRecord.h"

namespace selkin {

// The identity of the image this build writes, as the logs give it: its
// version and its SHA-256.
std::string LoggedImageIdentity();

// Gathers one update's log while it runs: made just before the engine starts,
// finished once its completion message has arrived. Every call is cheap and
// none does I/O, so each may come from whichever thread learns the fact: the
// trace from the worker, the phases from the progress ticks, the rest from the
// front end. It must outlive the LogFeedingDriver that feeds it.
class UpdateRecorder {
 public:
  struct Clocks {
    std::function<std::chrono::system_clock::time_point()> wall = &std::chrono::system_clock::now;
    std::function<std::chrono::steady_clock::time_point()> steady = &std::chrono::steady_clock::now;
  };

  explicit UpdateRecorder(UpdateLogStart start);
  UpdateRecorder(UpdateLogStart start, Clocks clocks);

  UpdateRecorder(const UpdateRecorder&) = delete;
  UpdateRecorder& operator=(const UpdateRecorder&) = delete;

  // Where the byte trace goes: a LogFeedingDriver feeds it.
  TraceRing& Trace() { return ring_; }

  // The phase the progress snapshot shows now (each tick, and once at the end):
  // a phase is taken to begin where it is first seen. 0 (none yet), a phase seen
  // before and one older than the last are ignored.
  void ObservePhase(std::int16_t phase);
  void SetRateUsed(std::uint32_t rate);
  void Note(std::string text);

  // The whole record, stamped with the end; the trace only after a failure.
  UpdateRecord Finish(int result, const FailureDetail& detail);

 private:
  Clocks clocks_;
  std::chrono::steady_clock::time_point startedSteady_;
  TraceRing ring_;
  std::atomic<std::int16_t> lastPhase_{0};  // lets a tick that changes nothing skip the lock
  std::mutex mutex_;
  UpdateRecord record_;
};

}  // namespace selkin
