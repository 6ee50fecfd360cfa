// The standard-library notification: periodic timers and a message queue on
// one delivery thread.

#include "engine/ThreadedNotify.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>
#include <vector>

namespace selkin {
namespace {

using namespace std::chrono_literals;

// Records what arrives; waits are bounded only as a guard against a hang.
class Recorder : public NotifyHandler {
 public:
  void OnTimer(unsigned id) override {
    {
      std::lock_guard lock(mutex_);
      if (killed_.count(id) != 0) ticksAfterKill_++;
      ticks_.push_back(id);
      threads_.push_back(std::this_thread::get_id());
      changed_.notify_all();
    }
    if (onTimer) onTimer(id);
  }
  void OnMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override {
    std::lock_guard lock(mutex_);
    messages_.push_back({message, wParam, lParam});
    threads_.push_back(std::this_thread::get_id());
    changed_.notify_all();
  }
  bool WaitForTicks(unsigned id, std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] {
      return static_cast<std::size_t>(std::count(ticks_.begin(), ticks_.end(), id)) >= n;
    });
  }
  bool WaitForMessages(std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return messages_.size() >= n; });
  }
  void MarkKilled(unsigned id) {
    std::lock_guard lock(mutex_);
    killed_.insert(id);
  }
  int TicksAfterKill() const {
    std::lock_guard lock(mutex_);
    return ticksAfterKill_;
  }
  std::vector<std::intptr_t> MessageParams() const {
    std::lock_guard lock(mutex_);
    std::vector<std::intptr_t> params;
    for (const auto& m : messages_) params.push_back(m[1]);
    return params;
  }
  std::vector<std::thread::id> Threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  std::function<void(unsigned)> onTimer;  // runs on the delivery thread

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<unsigned> ticks_;
  std::vector<std::array<std::intptr_t, 3>> messages_;
  std::vector<std::thread::id> threads_;
  std::set<unsigned> killed_;
  int ticksAfterKill_ = 0;
};

TEST(ThreadedNotifyTest, TimerTicksUntilKilledAndNeverAfter) {
  Recorder recorder;
  ThreadedNotify notify(recorder);
  ASSERT_TRUE(notify.SetTimer(TIMER_READ, 2));
  ASSERT_TRUE(notify.SetTimer(TIMER_PROGRESS, 3));
  ASSERT_TRUE(recorder.WaitForTicks(TIMER_READ, 3));
  ASSERT_TRUE(recorder.WaitForTicks(TIMER_PROGRESS, 3));
  EXPECT_TRUE(notify.KillTimer(TIMER_READ));
  recorder.MarkKilled(TIMER_READ);
  EXPECT_FALSE(notify.KillTimer(TIMER_READ));

  // The other timer goes on; while it ticks a few more times, the killed one must not.
  ASSERT_TRUE(recorder.WaitForTicks(TIMER_PROGRESS, 10));
  EXPECT_EQ(recorder.TicksAfterKill(), 0);
}

// A read's deadline may pass late but never early: the k-th tick of a timer
// comes no sooner than k periods after it was armed.
TEST(ThreadedNotifyTest, NoTickComesBeforeItsTime) {
  using Clock = std::chrono::steady_clock;
  Recorder recorder;
  ThreadedNotify notify(recorder);
  std::mutex mutex;
  std::condition_variable ticked;
  std::vector<Clock::time_point> ticks;
  recorder.onTimer = [&](unsigned) {
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(mutex);
    ticks.push_back(now);
    ticked.notify_all();
  };
  constexpr std::size_t kTicks = 5;
  for (unsigned periodMs : {1u, 3u, 10u, 30u}) {
    {
      std::lock_guard lock(mutex);
      ticks.clear();
    }
    const Clock::time_point armed = Clock::now();
    ASSERT_TRUE(notify.SetTimer(TIMER_READ, periodMs));
    {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(ticked.wait_for(lock, 30s, [&] { return ticks.size() >= kTicks; }));
    }
    notify.KillTimer(TIMER_READ);
    std::lock_guard lock(mutex);
    for (std::size_t k = 0; k < ticks.size(); ++k) {
      EXPECT_GE(ticks[k] - armed, std::chrono::milliseconds(periodMs) * (k + 1))
          << "tick " << k + 1 << " of a " << periodMs << " ms timer came early";
    }
  }
}

// A tick that is being delivered when KillTimer is called is waited for: once
// KillTimer has returned, the tick's work is done and no more will come.
TEST(ThreadedNotifyTest, KillTimerReturnsOnlyAfterATickInDelivery) {
  Recorder recorder;
  ThreadedNotify notify(recorder);
  std::promise<void> entered;
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::atomic<bool> tickOver{false};
  std::atomic<int> calls{0};
  recorder.onTimer = [&](unsigned) {
    if (calls++ != 0) return;
    entered.set_value();
    opened.wait();
    tickOver = true;
  };
  ASSERT_TRUE(notify.SetTimer(TIMER_READ, 1));
  entered.get_future().wait();

  std::future<bool> overWhenKilled = std::async(std::launch::async, [&] {
    notify.KillTimer(TIMER_READ);
    return tickOver.load();
  });
  std::this_thread::sleep_for(20ms);
  gate.set_value();
  EXPECT_TRUE(overWhenKilled.get()) << "KillTimer returned while its tick was still running";
}

TEST(ThreadedNotifyTest, MessagesArriveInOrderOnTheDeliveryThread) {
  Recorder recorder;
  ThreadedNotify notify(recorder);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(notify.PostMessage(WM_UPDATE_FAILED, i, 0));
  ASSERT_TRUE(recorder.WaitForMessages(50));
  std::vector<std::intptr_t> expected(50);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(recorder.MessageParams(), expected);
  const std::vector<std::thread::id> threads = recorder.Threads();
  EXPECT_NE(threads.front(), std::this_thread::get_id());
  EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), 50);
}

TEST(ThreadedNotifyTest, HandlerMayKillItsOwnTimer) {
  Recorder recorder;
  ThreadedNotify notify(recorder);
  std::atomic<int> ticks{0};
  recorder.onTimer = [&](unsigned id) {
    if (id == TIMER_PROGRESS && ++ticks == 2) {
      notify.KillTimer(id);
      recorder.MarkKilled(id);
      notify.PostMessage(WM_UPDATE_DONE, 0, 0);
    }
  };
  ASSERT_TRUE(notify.SetTimer(TIMER_PROGRESS, 1));
  ASSERT_TRUE(recorder.WaitForMessages(1));
  // A later timer proves the thread went on; the killed one stayed quiet meanwhile.
  ASSERT_TRUE(notify.SetTimer(TIMER_READ, 5));
  ASSERT_TRUE(recorder.WaitForTicks(TIMER_READ, 2));
  EXPECT_EQ(ticks.load(), 2);
  EXPECT_EQ(recorder.TicksAfterKill(), 0);
}

// The delivery thread sleeps until its next tick; a timer that falls due sooner
// must wake it, one that falls due later need not.
TEST(ThreadedNotifyTest, ASoonerTimerWakesTheThreadSleepingForALaterOne) {
  Recorder recorder;
  ThreadedNotify notify(recorder);
  ASSERT_TRUE(notify.SetTimer(TIMER_PROGRESS, 3'600'000));
  ASSERT_TRUE(notify.SetTimer(TIMER_READ, 7'200'000));
  // Once the message is through, the thread goes to sleep for the hour.
  ASSERT_TRUE(notify.PostMessage(WM_UPDATE_DONE, 0, 0));
  ASSERT_TRUE(recorder.WaitForMessages(1));
  std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(notify.SetTimer(TIMER_READ, 1));  // re-armed: now due first
  EXPECT_TRUE(recorder.WaitForTicks(TIMER_READ, 2)) << "slept on towards the hour-long timer";
}

TEST(ThreadedNotifyTest, RefusesAPeriodOfZeroAndStopsWithTimersArmed) {
  Recorder recorder;
  {
    ThreadedNotify notify(recorder);
    EXPECT_FALSE(notify.SetTimer(TIMER_READ, 0));
    EXPECT_TRUE(notify.SetTimer(TIMER_PROGRESS, 1));
    EXPECT_TRUE(notify.SetTimer(TIMER_READ, 100000));
    ASSERT_TRUE(recorder.WaitForTicks(TIMER_PROGRESS, 1));
  }  // joins without waiting for the long timer
  SUCCEED();
}

}  // namespace
}  // namespace selkin
