#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EventLog.h"
#include "awake/AwakeKeeper.h"

namespace selkin::test {

// Keeps nothing awake: records each hold taken and released, with its thread,
// in its own list and, when given one, in the log the other fakes share, so that
// the order against the port and the completion message shows.
class RecordingAwakeKeeper final : public AwakeKeeper {
 public:
  explicit RecordingAwakeKeeper(EventLog* log = nullptr) : log_(log) {}

  struct Event {
    bool taken;  // false: released
    std::thread::id thread;
    std::string why;
  };

  std::unique_ptr<AwakeHold> KeepAwake(const std::string& why) override {
    Add({true, std::this_thread::get_id(), why});
    return std::make_unique<Hold>(*this);
  }

  std::vector<Event> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // The log's entries.
  static std::string TakenEntry(const std::string& why) { return "KeepAwake " + why; }
  static constexpr const char* kReleasedEntry = "AwakeReleased";

 private:
  class Hold final : public AwakeHold {
   public:
    explicit Hold(RecordingAwakeKeeper& keeper) : keeper_(keeper) {}
    ~Hold() override { keeper_.Add({false, std::this_thread::get_id(), {}}); }

   private:
    RecordingAwakeKeeper& keeper_;
  };

  void Add(Event event) {
    if (log_ != nullptr) log_->Add(event.taken ? TakenEntry(event.why) : kReleasedEntry);
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }

  EventLog* log_;
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

}  // namespace selkin::test
