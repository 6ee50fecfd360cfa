/*
 * Wraps one port's driver so that its traffic feeds a recorder, whose finished record goes to the
 * run's logs.
 */
#include "cli/log/PortLog.h"

#include <chrono>
#include <utility>

namespace selkin {

PortLog::PortLog(RunLogs& logs, SerialDriver& inner, UpdateLogStart start,
                 LogFeedingDriver::PortNamer namer)
    : logs_(logs),
      recorder_(std::move(start)),
      feeder_(inner, recorder_, &std::chrono::steady_clock::now, std::move(namer)) {}

std::optional<std::filesystem::path> PortLog::Finish(int result, const FailureDetail& detail,
                                                     std::uint32_t rateUsed,
                                                     const OutputPatience& patience) {
  // The rate must be set first: the recorder's Finish makes the record that Write is given.
  if (rateUsed != 0) recorder_.SetRateUsed(rateUsed);
  return logs_.Write(recorder_.Finish(result, detail), patience);
}

}  // namespace selkin
