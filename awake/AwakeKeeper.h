#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace selkin {

// While one lives, the system neither sleeps nor suspends on idle. Destroyed on
// the thread that took it: on Windows the state it holds belongs to that thread.
class AwakeHold {
 public:
  virtual ~AwakeHold() = default;
};

// Keeps the system awake for as long as each hold it gives lives. An update
// takes one on its worker for as long as the radio is being rewritten: a
// machine that went to sleep on idle would cut the update off halfway.
class AwakeKeeper {
 public:
  // A line for a trace: a hold taken, one that could not be (and why), one released.
  using Report = std::function<void(const std::string&)>;

  AwakeKeeper() = default;
  virtual ~AwakeKeeper() = default;
  AwakeKeeper(const AwakeKeeper&) = delete;
  AwakeKeeper& operator=(const AwakeKeeper&) = delete;

  // Called on the thread that will destroy the hold. It never fails its caller:
  // where the system cannot be kept awake, the result is empty, the report says
  // why, and the caller goes on as it would have. `why` is what the system may
  // show of the hold.
  [[nodiscard]] virtual std::unique_ptr<AwakeHold> KeepAwake(const std::string& why) = 0;

  // Where the holds' lines go; empty for nowhere. A report is called on the
  // thread that takes or releases a hold, never after SetReport has replaced it.
  void SetReport(Report report);

  // Hands `line` to the report, if there is one. For the keepers and their holds.
  void Tell(const std::string& line) const;

 private:
  // Held while a report runs, so that one being replaced is never still running.
  mutable std::mutex mutex_;
  Report report_;
};

// How a report's line begins when nothing could be held; the reason follows.
inline constexpr const char* kKeepAwakeRefusal =
    "keep awake: not possible, the update goes on and the system may sleep: ";

// The platform's keeper: a logind inhibitor lock on Linux, the thread's execution
// state on Windows. One per process; never destroyed.
AwakeKeeper& PlatformAwakeKeeper();

}  // namespace selkin
