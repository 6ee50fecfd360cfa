#include "winui/WindowNotify.h"

#include <algorithm>

namespace selkin::winui {

namespace {

// A timer request posted by another thread: wParam the timer id, lParam the
// generation it was made for.
constexpr UINT kTimerRequest = WM_APP + 0x40;

// The shortest period a window timer keeps; a request for less gets this.
constexpr std::chrono::milliseconds kMinimumPeriod{USER_TIMER_MINIMUM};

UINT WholeMillisecondsUntil(WindowNotify::Clock::time_point due) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - WindowNotify::Clock::now());
  return left.count() < 1 ? 1U : static_cast<UINT>(left.count());
}

}  // namespace

WindowNotify::WindowNotify(TickHandler onTick, MessageHandler onMessage)
    : onTick_(std::move(onTick)), onMessage_(std::move(onMessage)) {}

WindowNotify::~WindowNotify() {
  Detach();
}

void WindowNotify::Attach(HWND window) {
  windowThread_ = GetCurrentThreadId();
  window_ = window;
}

void WindowNotify::Detach() {
  const HWND window = window_.exchange(nullptr);
  std::lock_guard lock(mutex_);
  for (auto& [id, timer] : timers_) {
    ++timer.generation;
    timer.running = false;
    if (window != nullptr && timer.armed != 0) ::KillTimer(window, id);
    timer.armed = 0;
  }
}

bool WindowNotify::OnWindowThread() const {
  return GetCurrentThreadId() == windowThread_.load();
}

bool WindowNotify::Arm(unsigned id, unsigned periodMs) {
  const HWND window = window_.load();
  if (window == nullptr) return false;
  // Measured from now, when the engine asks: the read it guards begins here.
  const auto period = std::max(std::chrono::milliseconds(periodMs), kMinimumPeriod);
  const Clock::time_point due = Clock::now() + period;
  std::unique_lock lock(mutex_);
  Timer& timer = timers_[id];
  const std::uint64_t generation = ++timer.generation;
  timer.running = true;
  timer.period = period;
  timer.due = due;
  if (OnWindowThread()) {
    Apply(id, generation);
    return timer.armed == generation;
  }
  lock.unlock();
  return PostMessageA(window, kTimerRequest, id, static_cast<LPARAM>(generation)) != FALSE;
}

bool WindowNotify::Stop(unsigned id) {
  const HWND window = window_.load();
  std::unique_lock lock(mutex_);
  Timer& timer = timers_[id];
  // From here on no tick of the earlier arming passes OnTick's test.
  const std::uint64_t generation = ++timer.generation;
  timer.running = false;
  if (window == nullptr) return false;
  if (OnWindowThread()) {
    // KillTimer also takes a tick that is already queued off the queue.
    Apply(id, generation);
    return true;
  }
  lock.unlock();
  // The window timer itself stops when the request arrives; should it not,
  // the next tick finds itself outdated and stops it.
  PostMessageA(window, kTimerRequest, id, static_cast<LPARAM>(generation));
  return true;
}

bool WindowNotify::Post(unsigned message, std::intptr_t wParam) {
  const HWND window = window_.load();
  if (window == nullptr) return false;
  // A window destroyed after the test above takes its queued messages with it.
  return PostMessageA(window, message, static_cast<WPARAM>(wParam), 0) != FALSE;
}

void WindowNotify::Apply(unsigned id, std::uint64_t generation) {
  Timer& timer = timers_[id];
  // A later request supersedes this one, and is on its way.
  if (timer.generation != generation) return;
  const HWND window = window_.load();
  if (window == nullptr) return;
  if (timer.running) {
    timer.armed = generation;
    AimAt(id, timer.due);
  } else if (timer.armed != 0) {
    ::KillTimer(window, id);
    timer.armed = 0;
  }
}

void WindowNotify::AimAt(unsigned id, Clock::time_point due) {
  // SetTimer on a timer that exists restarts it with the new period.
  if (::SetTimer(window_.load(), id, WholeMillisecondsUntil(due), nullptr) == 0) {
    timers_[id].armed = 0;
  }
}

bool WindowNotify::OnTick(unsigned id) {
  std::lock_guard lock(mutex_);
  const auto found = timers_.find(id);
  if (found == timers_.end()) return false;  // not a timer of the engine's
  Timer& timer = found->second;
  if (timer.armed == 0 || timer.armed != timer.generation || !timer.running) {
    // Stopped or re-armed by the worker, whose request has not come yet.
    if (const HWND window = window_.load(); window != nullptr) ::KillTimer(window, id);
    timer.armed = 0;
    return true;
  }
  const Clock::time_point now = Clock::now();
  if (now < timer.due) {
    AimAt(id, timer.due);  // early: only the rest of the period
    return true;
  }
  timer.due += timer.period;
  if (timer.due <= now) timer.due = now + timer.period;  // late: no burst of catch-up ticks
  AimAt(id, timer.due);
  onTick_(id);
  return true;
}

bool WindowNotify::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kTimerRequest: {
      std::lock_guard lock(mutex_);
      Apply(static_cast<unsigned>(wParam), static_cast<std::uint64_t>(lParam));
      return true;
    }
    case WM_TIMER:
      return OnTick(static_cast<unsigned>(wParam));
    case WM_UPDATE_DONE:
    case WM_UPDATE_FAILED:
      onMessage_(message, static_cast<std::intptr_t>(wParam));
      return true;
    default:
      return false;
  }
}

}  // namespace selkin::winui
