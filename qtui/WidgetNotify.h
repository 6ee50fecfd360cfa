#pragma once

#include <cstdint>
#include <functional>

#include <QObject>

#include "dialog/WorkerChannel.h"
#include "qtui/EngineTimer.h"

namespace selkin {

// What the update's worker asks of the dialog, made real on its window: the
// engine's two periodic timers become EngineTimers and its completion messages
// queued calls, both carried out on the window's thread. The worker calls from
// its own thread.
//
// Once Stop (or a new Arm) has returned, no tick of the earlier arming reaches
// the window (EngineTimer). A message still queued when this object goes is
// dropped with it.
class WidgetNotify final : public QObject, public WorkerChannel {
 public:
  using TickHandler = std::function<void(unsigned id)>;
  using MessageHandler = std::function<void(unsigned message, std::intptr_t wParam)>;

  // Both handlers run on the thread `this` lives on, the window's.
  WidgetNotify(TickHandler onTick, MessageHandler onMessage, QObject* parent = nullptr);

  // Any thread. Arms periodic timer `id` (TIMER_READ, TIMER_PROGRESS); false
  // for any other id, or when the request cannot be queued.
  bool Arm(unsigned id, unsigned periodMs) override;
  // Any thread, but not from the tick handler. False for an unknown id.
  bool Stop(unsigned id) override;
  // Any thread: queues `message` for the window's thread.
  bool Post(unsigned message, std::intptr_t wParam) override;

 private:
  // The window's timer for an engine timer id; null for any other id.
  EngineTimer* TimerFor(unsigned id);

  const MessageHandler onMessage_;
  EngineTimer timerRead_;
  EngineTimer timerProgress_;
};

}  // namespace selkin
