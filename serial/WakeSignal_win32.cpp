#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "serial/WakeSignal.h"
#include "serial/Win32.h"

namespace selkin {

namespace {

HANDLE Event(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

DWORD Milliseconds(std::chrono::nanoseconds wait) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  // INFINITE is MAXDWORD; stay one below it.
  return static_cast<DWORD>(std::clamp<decltype(ms)>(ms, 0, INFINITE - 1));
}

}  // namespace

WakeSignal::WakeSignal() {
  // Manual reset: it stays raised for every waiter until Clear().
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) {
    // Without it no wait can be cut short; nothing sensible can go on.
    std::fprintf(stderr, "selkin: CreateEvent failed (%lu)\n", GetLastError());
    std::abort();
  }
  waitable_ = reinterpret_cast<std::intptr_t>(event);
}

WakeSignal::~WakeSignal() {
  CloseHandle(Event(waitable_));
}

void WakeSignal::Notify() const {
  SetEvent(Event(waitable_));
  // After the event: a Clear() that finds this set resets what was raised.
  raised_.store(true);
}

void WakeSignal::Clear() const {
  if (raised_.exchange(false)) ResetEvent(Event(waitable_));
}

bool WakeSignal::Wait(std::chrono::nanoseconds maxWait) const {
  return WaitForSingleObject(Event(waitable_), Milliseconds(maxWait)) == WAIT_OBJECT_0;
}

int WaitForEither(const WakeSignal& first, const WakeSignal& second,
                  std::optional<std::chrono::milliseconds> maxWait) {
  const HANDLE events[2] = {Event(first.NativeHandle()), Event(second.NativeHandle())};
  const DWORD timeout = maxWait ? Milliseconds(*maxWait) : INFINITE;
  // With both raised it names the first, as the POSIX form does.
  const DWORD r = WaitForMultipleObjects(2, events, FALSE, timeout);
  if (r == WAIT_OBJECT_0) return 0;
  if (r == WAIT_OBJECT_0 + 1) return 1;
  return -1;
}

}  // namespace selkin
