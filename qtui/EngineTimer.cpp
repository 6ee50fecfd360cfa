#include "qtui/EngineTimer.h"

namespace selkin {

namespace {

// The whole milliseconds to wait for `left`, rounded up: a QTimer takes no less.
std::chrono::milliseconds WaitFor(EngineTimer::Clock::duration left) {
  return std::chrono::ceil<std::chrono::milliseconds>(left);
}

}  // namespace

EngineTimer::EngineTimer(std::function<void()> onTick, QObject* parent)
    : QObject(parent), onTick_(std::move(onTick)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &EngineTimer::OnTimeout);
}

bool EngineTimer::Arm(std::chrono::milliseconds period) {
  // Measured from now, when the engine asks: the read it guards begins here.
  const Clock::time_point due = Clock::now() + period;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = ++generation_;
  }
  return QMetaObject::invokeMethod(
      this, [this, generation, due, period] { Start(generation, due, period); },
      Qt::QueuedConnection);
}

bool EngineTimer::Kill() {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = ++generation_;
  }
  return QMetaObject::invokeMethod(
      this, [this, generation] { Stop(generation); }, Qt::QueuedConnection);
}

void EngineTimer::Start(std::uint64_t generation, Clock::time_point due,
                        std::chrono::milliseconds period) {
  armedGeneration_ = generation;
  due_ = due;
  period_ = period;
  WaitUntilDue();
}

void EngineTimer::Stop(std::uint64_t generation) {
  // A later Arm's start may not have come yet, but it will, after this.
  if (armedGeneration_ < generation) timer_.stop();
}

void EngineTimer::WaitUntilDue() {
  const auto left = due_ - Clock::now();
  timer_.start(left > Clock::duration::zero() ? WaitFor(left) : std::chrono::milliseconds(0));
}

void EngineTimer::OnTimeout() {
  const Clock::time_point now = Clock::now();
  if (now < due_) {
    WaitUntilDue();  // early: only the rest of the period
    return;
  }
  due_ += period_;
  if (due_ <= now) due_ = now + period_;  // late: no burst of catch-up ticks
  std::lock_guard lock(mutex_);
  if (armedGeneration_ != generation_) return;  // killed or re-armed meanwhile
  WaitUntilDue();
  onTick_();
}

}  // namespace selkin
