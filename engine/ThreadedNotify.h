#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/UpdateNotify.h"

namespace selkin {

// The receiving side of ThreadedNotify: called on its delivery thread, one call
// at a time, in the order the ticks fell due and the messages were posted.
class NotifyHandler {
 public:
  virtual ~NotifyHandler() = default;
  virtual void OnTimer(unsigned id) = 0;
  virtual void OnMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) = 0;
};

// UpdateNotify with the standard library alone, for the command line and tests:
// one thread runs the periodic timers and the message queue and sleeps until the
// next tick is due or a message arrives.
class ThreadedNotify final : public UpdateNotify {
 public:
  explicit ThreadedNotify(NotifyHandler& handler);
  // Stops and joins the delivery thread; pending ticks and messages are dropped.
  // Must not be called from the handler.
  ~ThreadedNotify() override;

  ThreadedNotify(const ThreadedNotify&) = delete;
  ThreadedNotify& operator=(const ThreadedNotify&) = delete;

  // The first tick comes one period after the call. False for a period of 0.
  bool SetTimer(unsigned id, unsigned periodMs) override;
  // No tick of `id` runs after this returns: one that is being delivered is
  // waited for, unless the call comes from the handler itself. False when the
  // timer was not armed.
  bool KillTimer(unsigned id) override;
  // False once the object is being destroyed.
  bool PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    std::chrono::milliseconds period;
    Clock::time_point due;
  };
  struct Message {
    unsigned message;
    std::intptr_t wParam;
    std::intptr_t lParam;
  };

  void Run();

  NotifyHandler& handler_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<unsigned, Timer> timers_;
  std::deque<Message> messages_;
  bool stopping_ = false;
  // Until when the delivery thread sleeps (max: until notified; min: it is
  // awake). A timer that falls due later needs no wake-up: the engine re-arms
  // its read timer on every reply, and waking the thread each time for nothing
  // would cost a context switch per reply.
  Clock::time_point sleepsUntil_ = Clock::time_point::min();
  std::optional<unsigned> tickRunning_;  // the id whose OnTimer runs now
  std::condition_variable tickDone_;
  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace selkin
