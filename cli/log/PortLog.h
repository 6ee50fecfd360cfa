#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/log/RunLogs.h"
#include "cli/process/OutputPatience.h"
#include "engine/FailureDetail.h"
#include "serial/SerialDriver.h"
#include "updatelog/LogFeedingDriver.h"
#include "updatelog/UpdateRecorder.h"

namespace selkin {

// The log of one port's update, from the making of its driver chain to the
// port's end: the byte trace fed by its driver on the worker, the phases from
// the progress, the run's notes, then the record handed to the run's logs.
// Every call but Finish is cheap and does no I/O, from whichever thread.
class PortLog {
 public:
  // The chain goes on from Driver(), which passes everything on to `inner`.
  PortLog(RunLogs& logs, SerialDriver& inner, UpdateLogStart start,
          LogFeedingDriver::PortNamer namer = {});

  PortLog(const PortLog&) = delete;
  PortLog& operator=(const PortLog&) = delete;

  SerialDriver& Driver() { return feeder_; }

  void Note(const std::string& text) { recorder_.Note(text); }
  void ObservePhase(std::int16_t phase) { recorder_.ObservePhase(phase); }

  // The update ended with `result`, failing where `detail` says, at the line
  // rate `rateUsed` (0: none was settled on): its log is written, waited for
  // as RunLogs::Write allows. The file, once it is written.
  std::optional<std::filesystem::path> Finish(int result, const FailureDetail& detail,
                                              std::uint32_t rateUsed,
                                              const OutputPatience& patience);

 private:
  RunLogs& logs_;
  UpdateRecorder recorder_;
  LogFeedingDriver feeder_;
};

}  // namespace selkin
