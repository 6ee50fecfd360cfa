#pragma once

#include <chrono>
#include <cstdint>

#include "engine/Sleeper.h"
#include "engine/UpdateNotify.h"

namespace selkin {
class CFlashWriter;
}

namespace selkin::fuzz {

// Every call either side of the line makes bumps this, so the order of the
// owner's acts and the port's calls can be compared afterwards.
struct CallCounter {
  std::uint64_t calls = 0;
  std::uint64_t Next() { return ++calls; }
};

// The window's side of an update on a clock that moves only when told: the
// worker's pauses and the read deadlines pass in no real time. A read deadline
// passes only when the line has nothing more to say (RadioStreamLine).
class VirtualOwner final : public UpdateNotify, public Sleeper {
 public:
  explicit VirtualOwner(CallCounter& counter) : counter_(counter) {}

  // What the owner saw of one update.
  struct Record {
    std::uint64_t now = 0;         // virtual milliseconds since Begin
    std::uint64_t paused = 0;      // of which the worker slept
    unsigned deadlinesPassed = 0;  // read deadlines that ran out
    unsigned lastDeadlineMs = 0;   // the period of the last one that ran out
    bool readTimerArmed = false;
    unsigned readPeriodMs = 0;
    std::uint64_t readDue = 0;
    bool progressTimerArmed = false;
    unsigned progressTimersArmed = 0;
    bool armedOtherTimer = false;  // an id that is neither TIMER_READ nor TIMER_PROGRESS
    unsigned messages = 0;
    unsigned lastMessage = 0;
    std::intptr_t lastWParam = 0;
    std::uint64_t postedAtCall = 0;
  };

  // A new update of `engine` starts at time 0 with no timer armed.
  void Begin(CFlashWriter* engine) {
    record = Record{};
    engine_ = engine;
  }

  bool SetTimer(unsigned id, unsigned periodMs) override;
  bool KillTimer(unsigned id) override;
  bool PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
  void Sleep(std::chrono::milliseconds duration) override;

  // Moves the clock to the armed read deadline and raises the engine's timeout
  // flag, as the window's TIMER_READ tick does. False when no read is timed.
  bool PassReadDeadline();

  Record record;

 private:
  CallCounter& counter_;
  CFlashWriter* engine_ = nullptr;
};

}  // namespace selkin::fuzz
