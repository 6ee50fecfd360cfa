#include "cli/log/RunLogs.h"

#include <memory>
#include <utility>

#include "serial/WakeSignal.h"

namespace selkin {

// Every wait for a log is made before the writer goes, so at its end it only
// finishes what a hung disk still holds, and does not wait for that long.
RunLogs::RunLogs(LogDestination destination, LogSystem system)
    : destination_(std::move(destination)),
      writer_(std::move(system), std::chrono::milliseconds(200)) {}

std::optional<std::filesystem::path> RunLogs::Write(UpdateRecord record,
                                                    const OutputPatience& patience) {
  if (destination_.kind == LogDestination::Kind::kNone) return std::nullopt;
  const auto written = std::make_shared<WakeSignal>();
  const LogTicket ticket =
      writer_.Submit(std::move(record), destination_, [written] { written->Notify(); });
  patience.Wait(*written, kWriteWait);
  const std::optional<LogOutcome> outcome = ticket.Wait(std::chrono::milliseconds(0));
  if (!outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!lateNotice_) {
      lateNotice_ =
          "The update log could not be written in time: the disk was too slow, and the log may "
          "be missing or cut short.";
    }
    return std::nullopt;
  }
  if (outcome->kind != LogOutcome::Kind::kWritten) return std::nullopt;
  return outcome->path;
}

std::optional<std::string> RunLogs::TakeFailureNotice() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (noticeTaken_) return std::nullopt;
  if (std::optional<std::string> notice = writer_.TakeFailureNotice()) {
    noticeTaken_ = true;
    return notice;
  }
  if (lateNotice_) {
    noticeTaken_ = true;
    return lateNotice_;
  }
  return std::nullopt;
}

}  // namespace selkin
