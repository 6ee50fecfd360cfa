// The worker's timers and completion messages on a real window under Wine: a
// message-only window, which needs no display, with the window procedure
// forwarding to WindowNotify as the dialog's does.
#include "winui/WindowNotify.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace selkin::winui {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A window that hands its messages to a WindowNotify, recording the ticks and
// messages that come through.
class NotifyWindow {
 public:
  NotifyWindow()
      : notify_([this](unsigned id) { OnTick(id); },
                [this](unsigned message, std::intptr_t wParam) {
                  messages.emplace_back(message, wParam);
                }) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);  // already registered by an earlier test: fine
    window_ = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleA(nullptr), this);
  }
  ~NotifyWindow() { Destroy(); }

  HWND Handle() const { return window_; }
  WindowNotify& Notify() { return notify_; }
  void Destroy() {
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = nullptr;
  }

  // Runs the thread's messages for `duration`, or until `done` holds; sleeps
  // between them.
  template <typename Done>
  static void Pump(milliseconds duration, Done done) {
    const Clock::time_point end = Clock::now() + duration;
    for (;;) {
      MSG message{};
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
        DispatchMessageA(&message);
      }
      const auto left = std::chrono::ceil<milliseconds>(end - Clock::now());
      if (done() || left.count() <= 0) return;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
    }
  }
  static void Pump(milliseconds duration) {
    Pump(duration, [] { return false; });
  }

  std::vector<Clock::time_point> ticks;
  std::vector<std::pair<unsigned, std::intptr_t>> messages;
  // Set by the test around each tick.
  std::atomic<bool> stopReturned{false};
  std::atomic<int> ticksAfterStop{0};
  std::atomic<int> tickCount{0};
  milliseconds tickLasts{0};

 private:
  static constexpr const char* kClassName = "SelkinNotifyTestWindow";

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      static_cast<NotifyWindow*>(create->lpCreateParams)->notify_.Attach(window);
    }
    auto* self = reinterpret_cast<NotifyWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self != nullptr) {
      if (message == WM_DESTROY) self->notify_.Detach();
      if (self->notify_.HandleMessage(message, wParam, lParam)) return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }

  void OnTick(unsigned) {
    ticks.push_back(Clock::now());
    ++tickCount;
    if (stopReturned) ++ticksAfterStop;
    if (tickLasts.count() > 0) std::this_thread::sleep_for(tickLasts);
  }

  WindowNotify notify_;
  HWND window_ = nullptr;
};

struct PeriodCase {
  unsigned askedMs;
  long long atLeastMs;  // between ticks, and from the request to the first
};

class TickPeriodTest : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(TickPeriodTest, TicksNeverComeBeforeTheirTime) {
  NotifyWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  const PeriodCase period = GetParam();
  const Clock::time_point asked = Clock::now();
  // Armed from another thread, as the worker does.
  bool armed = false;
  std::thread worker([&] { armed = window.Notify().Arm(TIMER_READ, period.askedMs); });
  worker.join();
  ASSERT_TRUE(armed);

  NotifyWindow::Pump(milliseconds(2000), [&] { return window.ticks.size() >= 3; });
  ASSERT_GE(window.ticks.size(), 3U);
  for (std::size_t k = 0; k < 3; ++k) {
    const auto since = std::chrono::duration_cast<milliseconds>(window.ticks[k] - asked).count();
    EXPECT_GE(since, period.atLeastMs * static_cast<long long>(k + 1)) << "tick " << k;
  }
  EXPECT_TRUE(window.Notify().Stop(TIMER_READ));
}

INSTANTIATE_TEST_SUITE_P(Periods, TickPeriodTest,
                         ::testing::Values(PeriodCase{40, 40},
                                           // below the shortest period a window timer keeps
                                           PeriodCase{1, 10}));

TEST(WindowNotifyTest, NoTickReachesTheWindowOnceStopHasReturned) {
  NotifyWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  // Each tick takes a while, so that some Stop calls meet one that runs.
  window.tickLasts = milliseconds(3);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int round = 0; round < 12; ++round) {
      window.stopReturned = false;
      window.Notify().Arm(TIMER_READ, 10);
      std::this_thread::sleep_for(milliseconds(14 + 3 * (round % 4)));
      window.Notify().Stop(TIMER_READ);
      window.stopReturned = true;
      // Time for a stale tick to arrive, were one still queued.
      std::this_thread::sleep_for(milliseconds(25));
    }
    done = true;
    PostMessageA(window.Handle(), WM_NULL, 0, 0);  // wakes the pump
  });
  NotifyWindow::Pump(milliseconds(5000), [&] { return done.load(); });
  worker.join();
  NotifyWindow::Pump(milliseconds(30));
  EXPECT_GT(window.tickCount.load(), 0);
  EXPECT_EQ(window.ticksAfterStop.load(), 0);
}

TEST(WindowNotifyTest, StopOnTheWindowsThreadDropsATickAlreadyDue) {
  NotifyWindow window;
  ASSERT_TRUE(window.Notify().Arm(TIMER_PROGRESS, 10));
  Sleep(40);  // the tick is due, not yet handled
  ASSERT_TRUE(window.Notify().Stop(TIMER_PROGRESS));
  NotifyWindow::Pump(milliseconds(60));
  EXPECT_TRUE(window.ticks.empty());
}

TEST(WindowNotifyTest, CompletionMessageFromTheWorkerArrivesOnTheWindowsThread) {
  NotifyWindow window;
  ASSERT_NE(window.Handle(), nullptr) << "CreateWindowEx: error " << GetLastError();
  bool posted = false;
  DWORD postError = 0;
  std::thread worker([&] {
    posted = window.Notify().Post(WM_UPDATE_FAILED, 0x93);
    postError = GetLastError();
  });
  worker.join();
  ASSERT_TRUE(posted) << "PostMessage: error " << postError;
  NotifyWindow::Pump(milliseconds(1000), [&] { return !window.messages.empty(); });
  ASSERT_EQ(window.messages.size(), 1U);
  EXPECT_EQ(window.messages[0].first, WM_UPDATE_FAILED);
  EXPECT_EQ(window.messages[0].second, 0x93);
}

TEST(WindowNotifyTest, WorkerCallsAfterTheWindowHasGoneAreDropped) {
  NotifyWindow window;
  // One message still queued when the window goes, and a timer running.
  ASSERT_TRUE(window.Notify().Post(WM_UPDATE_DONE, 0));
  ASSERT_TRUE(window.Notify().Arm(TIMER_PROGRESS, 10));
  window.Destroy();

  bool posted = true;
  bool armed = true;
  bool stopped = true;
  std::thread worker([&] {
    posted = window.Notify().Post(WM_UPDATE_DONE, 0);
    armed = window.Notify().Arm(TIMER_READ, 10);
    stopped = window.Notify().Stop(TIMER_PROGRESS);
  });
  worker.join();
  NotifyWindow::Pump(milliseconds(60));
  EXPECT_FALSE(posted);
  EXPECT_FALSE(armed);
  EXPECT_FALSE(stopped);
  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(window.ticks.empty());
}

}  // namespace
}  // namespace selkin::winui
