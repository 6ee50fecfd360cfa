#include "engine/ThreadedNotify.h"

namespace selkin {

ThreadedNotify::ThreadedNotify(NotifyHandler& handler)
    : handler_(handler), thread_([this] { Run(); }) {}

ThreadedNotify::~ThreadedNotify() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_one();
  }
  thread_.join();
}

bool ThreadedNotify::SetTimer(unsigned id, unsigned periodMs) {
  if (periodMs == 0) return false;
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  const std::chrono::milliseconds period(periodMs);
  const Timer timer{period, Clock::now() + period};
  timers_[id] = timer;
  if (timer.due < sleepsUntil_) changed_.notify_one();
  return true;
}

bool ThreadedNotify::KillTimer(unsigned id) {
  std::unique_lock lock(mutex_);
  const bool armed = timers_.erase(id) != 0;
  if (std::this_thread::get_id() != thread_.get_id()) {
    tickDone_.wait(lock, [&] { return tickRunning_ != id; });
  }
  return armed;
}

bool ThreadedNotify::PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  messages_.push_back(Message{message, wParam, lParam});
  // Notified under the lock: once the handler sees the message, the poster no
  // longer touches this object, so the owner may destroy it right away.
  changed_.notify_one();
  return true;
}

void ThreadedNotify::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!messages_.empty()) {
      const Message m = messages_.front();
      messages_.pop_front();
      lock.unlock();
      handler_.OnMessage(m.message, m.wParam, m.lParam);
      lock.lock();
      continue;
    }

    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (next == timers_.end() || it->second.due < next->second.due) next = it;
    }
    if (next == timers_.end()) {
      sleepsUntil_ = Clock::time_point::max();
      changed_.wait(lock);
      sleepsUntil_ = Clock::time_point::min();
      continue;
    }
    const Clock::time_point now = Clock::now();
    if (next->second.due > now) {
      // A copy: the timer may be killed, and its entry freed, while we wait.
      const Clock::time_point due = next->second.due;
      sleepsUntil_ = due;
      changed_.wait_until(lock, due);
      sleepsUntil_ = Clock::time_point::min();
      continue;  // look again: the timers or the queue may have changed
    }

    // Due: the decision to tick is taken under the lock, so a KillTimer that
    // returned before this point has already removed the timer, and one that
    // comes later waits until the tick is over.
    const unsigned id = next->first;
    Timer& timer = next->second;
    timer.due += timer.period;
    if (timer.due <= now) timer.due = now + timer.period;  // late: no burst of catch-up ticks
    tickRunning_ = id;
    lock.unlock();
    handler_.OnTimer(id);
    lock.lock();
    tickRunning_.reset();
    tickDone_.notify_all();
  }
}

}  // namespace selkin
