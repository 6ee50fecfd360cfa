#include "qtui/WidgetNotify.h"

#include <chrono>

#include "engine/UpdateNotify.h"

namespace selkin {

WidgetNotify::WidgetNotify(TickHandler onTick, MessageHandler onMessage, QObject* parent)
    : QObject(parent),
      onMessage_(std::move(onMessage)),
      timerRead_([onTick] { onTick(TIMER_READ); }),
      timerProgress_([onTick] { onTick(TIMER_PROGRESS); }) {}

EngineTimer* WidgetNotify::TimerFor(unsigned id) {
  if (id == TIMER_READ) return &timerRead_;
  if (id == TIMER_PROGRESS) return &timerProgress_;
  return nullptr;
}

bool WidgetNotify::Arm(unsigned id, unsigned periodMs) {
  EngineTimer* timer = TimerFor(id);
  return timer != nullptr && timer->Arm(std::chrono::milliseconds(periodMs));
}

bool WidgetNotify::Stop(unsigned id) {
  EngineTimer* timer = TimerFor(id);
  return timer != nullptr && timer->Kill();
}

bool WidgetNotify::Post(unsigned message, std::intptr_t wParam) {
  return QMetaObject::invokeMethod(
      this, [this, message, wParam] { onMessage_(message, wParam); }, Qt::QueuedConnection);
}

}  // namespace selkin
