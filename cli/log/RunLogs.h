#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "cli/process/OutputPatience.h"
#include "updatelog/LogDestination.h"
#include "updatelog/UpdateLogWriter.h"
#include "updatelog/UpdateRecord.h"
#include "updatelog/WriteUpdateLog.h"

namespace selkin {

// Where a run's update logs go (the log folder, the file --log names) and the
// thread that writes them: each port's log is handed over once the port has
// ended, and the run waits for it only briefly.
class RunLogs {
 public:
  // How long a port's end waits for its log at most; after a stop, the
  // patience's grace alone.
  static constexpr std::chrono::milliseconds kWriteWait{3000};

  explicit RunLogs(LogDestination destination, LogSystem system = {});

  const LogDestination& Destination() const { return destination_; }

  // Writes one port's finished record, waiting for it as `patience` allows and
  // at most kWriteWait: a disk that hangs holds up an outcome only that long.
  // The file written; nothing when it was not (TakeFailureNotice says why) or
  // is still being written.
  std::optional<std::filesystem::path> Write(UpdateRecord record, const OutputPatience& patience);

  // The first failure to write a log (or to write it in time), once: to be
  // said on standard error. Nothing before one and ever after it was taken.
  std::optional<std::string> TakeFailureNotice();

 private:
  const LogDestination destination_;
  UpdateLogWriter writer_;
  std::mutex mutex_;
  std::optional<std::string> lateNotice_;
  bool noticeTaken_ = false;
};

}  // namespace selkin
