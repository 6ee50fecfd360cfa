#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include <QObject>
#include <QTimer>

namespace selkin {

// One of the engine's periodic timers on the window's thread. The engine's
// worker arms and kills it from its own thread; the ticks run on the window's.
//
// A tick never comes early: Qt's timers may fire a little before they are due
// (the default coarse kind by up to 5 %), which would end a read before its
// deadline. Each tick is checked against the steady clock and, if early, put
// off for the rest of its period.
//
// Once Kill (or a new Arm) has returned, no tick of the earlier arming runs:
// a tick that is already running is waited for, one still on its way is dropped.
class EngineTimer final : public QObject {
 public:
  using Clock = std::chrono::steady_clock;

  // `onTick` runs on the thread `this` lives on, the window's.
  explicit EngineTimer(std::function<void()> onTick, QObject* parent = nullptr);

  // Any thread. The first tick comes no earlier than `period` after this call,
  // each later one no earlier than a further period after the one before it was
  // due. False when the request cannot be queued to the window's thread.
  bool Arm(std::chrono::milliseconds period);
  // Any thread, but not from onTick. False when the stop cannot be queued (the
  // ticks are dropped all the same).
  bool Kill();

 private:
  // On the window's thread.
  void Start(std::uint64_t generation, Clock::time_point due, std::chrono::milliseconds period);
  void Stop(std::uint64_t generation);
  void OnTimeout();
  void WaitUntilDue();

  const std::function<void()> onTick_;
  QTimer timer_;

  // Raised by every Arm and Kill; a tick runs only for the newest arming. Held
  // while a tick runs, so that Kill returns only once it is over.
  std::mutex mutex_;
  std::uint64_t generation_ = 0;

  // The window's thread only: what the running QTimer stands for.
  std::uint64_t armedGeneration_ = 0;
  Clock::time_point due_{};
  std::chrono::milliseconds period_{0};
};

}  // namespace selkin
