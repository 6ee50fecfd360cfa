#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <utility>

#include "cli/process/OutputPatience.h"
#include "serial/WakeSignal.h"

namespace selkin {

// An output stream for threads that must never wait for the output: the
// update's worker writes a trace line for every byte, and a standard error that
// is stopped (a terminal after Ctrl-S, a pipe nobody reads) must hold up
// neither its read deadlines nor a cancel. Writes only queue; a thread of the
// stream's own hands them on to `target`. Past `capacity` queued bytes, whole
// writes are dropped and counted, and the count is told once there is room
// again, as "selkin-flash: <n> <what> were dropped: ...". Only the target is
// ever waited for, never the writers.
//
// A target that cannot be written (a full disk, a closed pipe) is told once on
// the `failures` stream given, as "selkin-flash: <name> cannot be written:
// <why><after>"; what follows is tried afresh and dropped without a word, or
// with `divert` written to the failures' stream in its place (an outcome that
// must not be lost).
struct OutputFailureNote {
  std::ostream* err = nullptr;  // nowhere: not told
  std::string name;             // "the JSON record"
  std::string after;            // "; the update goes on"
  bool divert = false;
};

class QueuedOutput {
 public:
  using FailureNote = OutputFailureNote;

  QueuedOutput(std::ostream& target, std::string what, std::size_t capacity = kDefaultCapacity,
               FailureNote failures = {});
  QueuedOutput(std::ostream& target, std::string what, FailureNote failures)
      : QueuedOutput(target, std::move(what), kDefaultCapacity, std::move(failures)) {}
  // Finish(), not waiting for a target that does not drain.
  ~QueuedOutput();

  QueuedOutput(const QueuedOutput&) = delete;
  QueuedOutput& operator=(const QueuedOutput&) = delete;

  // Safe from several threads at once; each write reaches the target whole.
  std::ostream& Stream() { return stream_; }

  // Waits until everything written so far has reached the target, for as
  // long as `patience` allows; true when all of it was written. Given up, the
  // writer thread is left behind in its write (the target must then live on
  // until the process ends, as the standard streams do). Later writes are
  // dropped.
  bool Finish(const OutputPatience& patience);

  // Whether a write to the target has failed so far.
  bool WriteFailed() const { return channel_->writeFailed.load(); }

  static constexpr std::size_t kDefaultCapacity = 64u << 20;

 private:
  // What the writer thread shares with the stream; the writer keeps it alive
  // when it is left behind.
  struct Channel {
    Channel(std::ostream& t, std::string w, std::size_t c, FailureNote f)
        : target(t), what(std::move(w)), capacity(c), failures(std::move(f)) {}
    std::ostream& target;
    const std::string what;
    const std::size_t capacity;
    const FailureNote failures;
    bool failureTold = false;  // the writer's own
    std::atomic<bool> writeFailed{false};
    std::mutex mutex;
    std::condition_variable changed;
    std::string queued;
    std::size_t droppedWrites = 0;
    bool stopping = false;
    WakeSignal done;  // raised by the writer once it has stopped
  };

  class Buffer final : public std::streambuf {
   public:
    explicit Buffer(Channel& channel) : channel_(channel) {}

   protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;

   private:
    Channel& channel_;
  };

  static void Write(const std::shared_ptr<Channel>& channel);

  std::shared_ptr<Channel> channel_;
  Buffer buffer_;
  std::ostream stream_;
  std::thread writer_;  // last: starts once everything above exists
};

}  // namespace selkin
