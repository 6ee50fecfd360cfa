#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "updatelog/LogDestination.h"
#include "updatelog/UpdateRecord.h"
#include "updatelog/WriteUpdateLog.h"

namespace selkin {

namespace detail {
struct LogTicketState;
}  // namespace detail

// How one submitted log ends, for the front end that submitted it.
class LogTicket {
 public:
  LogTicket() = default;  // a log that was never asked for: LogOutcome::Kind::kNoLog

  // The outcome once the writer is done with this log, waiting at most
  // `patience` for it; nothing while it is still being written.
  std::optional<LogOutcome> Wait(std::chrono::milliseconds patience) const;

 private:
  friend class UpdateLogWriter;
  std::shared_ptr<detail::LogTicketState> state_;
};

// Writes the logs of a program's updates on a thread of its own, one after
// another, so that neither an update nor the front end ever waits for a disk.
// One per program: the command line for its run, a window for its life.
class UpdateLogWriter {
 public:
  explicit UpdateLogWriter(LogSystem system = {},
                           std::chrono::milliseconds patienceAtEnd = std::chrono::seconds(5));
  // Writes what is still queued, waiting for it at most `patienceAtEnd`: a disk
  // that hangs leaves the program free to end all the same.
  ~UpdateLogWriter();

  UpdateLogWriter(const UpdateLogWriter&) = delete;
  UpdateLogWriter& operator=(const UpdateLogWriter&) = delete;

  // Hands one finished update's record over and returns at once. `written`,
  // when given, is called once the ticket has its outcome, on the writer's
  // thread (on the caller's when no thread could be started), so that a front
  // end can wait for it alongside something else; it must only signal, never
  // call back into the writer.
  LogTicket Submit(UpdateRecord record, LogDestination destination,
                   std::function<void()> written = {});

  // The first failure to write a log, once: for the front end to say (on
  // standard error; in a window, when its log item is chosen). Nothing before a
  // failure and ever after it was taken, however many logs fail later.
  std::optional<std::string> TakeFailureNotice();

 private:
  struct Shared;
  static void Run(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::chrono::milliseconds patienceAtEnd_;
  std::thread thread_;  // started with the first log
};

}  // namespace selkin
