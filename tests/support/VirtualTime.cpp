#include "VirtualTime.h"

namespace selkin::test {

void VirtualTime::SetTickHandler(TickHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

std::uint64_t VirtualTime::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void VirtualTime::Arm(unsigned id, unsigned periodMs) {
  std::lock_guard lock(mutex_);
  timers_[id] = Timer{periodMs, now_ + periodMs};
}

bool VirtualTime::Disarm(unsigned id) {
  std::lock_guard lock(mutex_);
  return timers_.erase(id) != 0;
}

bool VirtualTime::Armed(unsigned id) const {
  std::lock_guard lock(mutex_);
  return timers_.count(id) != 0;
}

void VirtualTime::AdvanceTo(std::uint64_t target) {
  for (;;) {
    unsigned id = 0;
    TickHandler handler;
    {
      std::lock_guard lock(mutex_);
      auto next = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.due <= target &&
            (next == timers_.end() || it->second.due < next->second.due)) {
          next = it;
        }
      }
      if (next == timers_.end()) {
        if (target > now_) now_ = target;
        return;
      }
      now_ = next->second.due;
      next->second.due += next->second.period == 0 ? 1 : next->second.period;
      id = next->first;
      handler = handler_;
    }
    if (handler) handler(id);  // outside the lock: it may arm or kill timers
  }
}

bool VirtualTime::AdvanceToNext(std::optional<std::uint64_t> nextEvent) {
  std::optional<std::uint64_t> target = nextEvent;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, timer] : timers_) {
      if (!target || timer.due < *target) target = timer.due;
    }
  }
  if (!target) return false;
  AdvanceTo(*target);
  return true;
}

}  // namespace selkin::test
