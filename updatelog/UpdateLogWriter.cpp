/*
 * Runs a queue of log jobs on one thread, started with the first job. Submit queues the record
 * with a ticket state; Run takes the jobs in order, writes each without holding the queue's lock,
 * and completes the ticket that Wait watches. Queue, flags and failure notice live in Shared,
 * owned by both the writer and its thread. Where both locks are needed, the writer's is taken
 * before the ticket's.
 */
#include "updatelog/UpdateLogWriter.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <system_error>
#include <utility>

namespace selkin {

namespace detail {
// Owned by the front end's ticket and the queued job together, so either may go first. The mutex
// guards the outcome; `written` is set before the job is queued and not changed afterwards, so it
// is read without the lock.
struct LogTicketState {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<LogOutcome> outcome;
  std::function<void()> written;  // told once the outcome is there
};
}  // namespace detail

using detail::LogTicketState;

struct UpdateLogWriter::Shared {
  struct Job {
    UpdateRecord record;
    LogDestination destination;
    std::shared_ptr<LogTicketState> ticket;
  };

  explicit Shared(LogSystem s) : system(std::move(s)) {}

  const LogSystem system;
  std::mutex mutex;
  // Signals both ways: a new job or the stop to the thread, a finished job to the destructor.
  std::condition_variable changed;
  std::deque<Job> jobs;
  bool busy = false;  // a job is being written
  bool stopping = false;
  bool failed = false;  // a log failed: the notice has been set once
  std::optional<std::string> notice;
};

namespace {

void Complete(LogTicketState& ticket, LogOutcome outcome) {
  {
    std::lock_guard<std::mutex> lock(ticket.mutex);
    ticket.outcome = std::move(outcome);
  }
  // Told after the lock is released, so that `written` can look at the ticket's outcome without
  // blocking on this mutex.
  ticket.done.notify_all();
  if (ticket.written) ticket.written();
}

LogOutcome NotWritten(std::string reason) {
  LogOutcome outcome;
  outcome.kind = LogOutcome::Kind::kNotWritten;
  outcome.failure = "The update log could not be written: " + std::move(reason) + ".";
  return outcome;
}

}  // namespace

std::optional<LogOutcome> LogTicket::Wait(std::chrono::milliseconds patience) const {
  // A ticket without state has nothing to wait for and answers at once.
  if (!state_) return LogOutcome{};
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->done.wait_for(lock, patience, [this] { return state_->outcome.has_value(); });
  return state_->outcome;
}

UpdateLogWriter::UpdateLogWriter(LogSystem system, std::chrono::milliseconds patienceAtEnd)
    : shared_(std::make_shared<Shared>(std::move(system))), patienceAtEnd_(patienceAtEnd) {}

UpdateLogWriter::~UpdateLogWriter() {
  // Jobs are queued only once a thread runs, so without one nothing is left to write.
  if (!thread_.joinable()) return;
  bool drained = false;
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->stopping = true;
    shared_->changed.notify_all();
    // An empty queue is not enough: the job being written has already been taken off it, and only
    // `busy` still tells of it.
    drained = shared_->changed.wait_for(lock, patienceAtEnd_,
                                        [this] { return shared_->jobs.empty() && !shared_->busy; });
  }
  // The thread holds its own share of what it works on, so it may finish
  // after this object has gone, or end with the process.
  if (drained) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

LogTicket UpdateLogWriter::Submit(UpdateRecord record, LogDestination destination,
                                  std::function<void()> written) {
  LogTicket ticket;
  if (destination.kind == LogDestination::Kind::kNone) {
    // Signalled even though there is no log, so that a front end waiting for it is not left
    // hanging.
    if (written) written();
    return ticket;
  }
  ticket.state_ = std::make_shared<LogTicketState>();
  ticket.state_->written = std::move(written);
  std::lock_guard<std::mutex> lock(shared_->mutex);
  // The lock is held across the start, so the new thread finds its first job queued when it gets
  // in. After a failed start thread_ stays unjoinable, and the next Submit tries again.
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread(&UpdateLogWriter::Run, shared_);
    } catch (const std::system_error&) {
      // Said as any failure to write, but here on the caller's thread.
      LogOutcome outcome = NotWritten("no thread could be started to write it");
      if (!shared_->failed) {
        shared_->failed = true;
        shared_->notice = outcome.failure;
      }
      Complete(*ticket.state_, std::move(outcome));
      return ticket;
    }
  }
  shared_->jobs.push_back({std::move(record), std::move(destination), ticket.state_});
  shared_->changed.notify_all();
  return ticket;
}

std::optional<std::string> UpdateLogWriter::TakeFailureNotice() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  // Empties the notice but leaves `failed` set, which is what keeps later failures from filling it
  // again.
  return std::exchange(shared_->notice, std::nullopt);
}

void UpdateLogWriter::Run(const std::shared_ptr<Shared>& shared) {
  std::unique_lock<std::mutex> lock(shared->mutex);
  for (;;) {
    shared->changed.wait(lock, [&] { return !shared->jobs.empty() || shared->stopping; });
    // The queue can be empty here only when stopping, so jobs queued before the stop are still
    // written.
    if (shared->jobs.empty()) return;
    Shared::Job job = std::move(shared->jobs.front());
    shared->jobs.pop_front();
    shared->busy = true;
    // Submit and TakeFailureNotice need this lock, and must not wait for the disk.
    lock.unlock();

    LogOutcome outcome;
    try {
      outcome = WriteUpdateLog(std::move(job.record), job.destination, shared->system);
    } catch (const std::exception& e) {
      // Whatever goes wrong with a log must not end the program.
      outcome = NotWritten(e.what());
    } catch (...) {
      outcome = NotWritten("an unexpected error");
    }

    lock.lock();
    // The notice is there before the ticket tells of the failure.
    if (outcome.kind == LogOutcome::Kind::kNotWritten && !shared->failed) {
      shared->failed = true;
      shared->notice = outcome.failure;
    }
    shared->busy = false;
    // Runs `written` with the writer's lock held: a callback that called Submit or
    // TakeFailureNotice would block on it forever.
    Complete(*job.ticket, std::move(outcome));
    shared->changed.notify_all();
  }
}

}  // namespace selkin
