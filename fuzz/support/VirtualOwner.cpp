#include "fuzz/support/VirtualOwner.h"

#include "engine/FlashWriter.h"

namespace selkin::fuzz {

bool VirtualOwner::SetTimer(unsigned id, unsigned periodMs) {
  counter_.Next();
  Record& r = record;
  if (id == TIMER_READ) {
    r.readTimerArmed = true;
    r.readPeriodMs = periodMs;
    r.readDue = r.now + periodMs;
  } else if (id == TIMER_PROGRESS) {
    r.progressTimerArmed = true;
    ++r.progressTimersArmed;
  } else {
    r.armedOtherTimer = true;
  }
  return true;
}

bool VirtualOwner::KillTimer(unsigned id) {
  counter_.Next();
  bool& armed = id == TIMER_READ ? record.readTimerArmed : record.progressTimerArmed;
  const bool was = armed;
  armed = false;
  return was;
}

bool VirtualOwner::PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t) {
  record.postedAtCall = counter_.Next();
  ++record.messages;
  record.lastMessage = message;
  record.lastWParam = wParam;
  return true;
}

void VirtualOwner::Sleep(std::chrono::milliseconds duration) {
  counter_.Next();
  const auto ms = static_cast<std::uint64_t>(duration.count());
  record.now += ms;
  record.paused += ms;
}

bool VirtualOwner::PassReadDeadline() {
  Record& r = record;
  if (!r.readTimerArmed || engine_ == nullptr) return false;
  if (r.readDue > r.now) r.now = r.readDue;
  r.readDue = r.now + r.readPeriodMs;
  ++r.deadlinesPassed;
  r.lastDeadlineMs = r.readPeriodMs;
  engine_->SignalTimeout();
  return true;
}

}  // namespace selkin::fuzz
