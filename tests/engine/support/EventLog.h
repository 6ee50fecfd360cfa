#pragma once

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
  std::vector<std::string> entries_;
};

}  // namespace selkin::test
