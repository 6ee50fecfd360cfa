#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace selkin::test {

// One ordered record of what the fakes were asked to do, shared by the driver
// and the notification so that the order across both can be checked.
class EventLog {
 public:
  void Add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    added_.notify_all();
  }
  // Waits (the limit only guards against a hang) until `entry` has been added.
  bool WaitFor(const std::string& entry, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    return added_.wait_for(lock, limit, [&] {
      return std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
    });
  }
  std::vector<std::string> Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  // The entries without the per-read timer traffic, which every read adds.
  std::vector<std::string> WithoutReadTimer() const {
    std::vector<std::string> kept;
    for (const std::string& e : Entries()) {
      if (e != "SetTimer 1" && e.rfind("SetTimer 1 ", 0) != 0 && e != "KillTimer 1") {
        kept.push_back(e);
      }
    }
    return kept;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable added_;
  std::vector<std::string> entries_;
};

}  // namespace selkin::test
