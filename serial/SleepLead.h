#pragma once

#include <algorithm>
#include <chrono>

namespace selkin {

// A timed sleep ends late by the time the kernel takes to fire the timer and
// run the thread again: a few microseconds on bare metal, tens on a virtual
// machine, however small the thread's timer slack. The worker sleeps until a
// frame has left before it looks for the answer, and through the time a reply
// needs on the line, thousands of times an update; on a radio that answers at
// once each lateness is added to the update's time.
//
// SleepLead learns how much earlier to ask: the least lateness seen in the
// last window of sleeps, at most kMaxLead. A sleep asked to end that much
// early then ends, as a rule, when it was meant to, and never more than
// kMaxLead (a twentieth of a byte at 9600, half a byte at 115200) before.
class SleepLead {
 public:
  static constexpr std::chrono::nanoseconds kMaxLead = std::chrono::microseconds(50);
  static constexpr int kWindow = 32;

  std::chrono::nanoseconds Lead() const { return lead_; }

  // How long after the asked (early) time the last sleep ended. Only sleeps
  // that ran to their end count; one ended by something else says nothing.
  void Observe(std::chrono::nanoseconds lateness) {
    least_ = std::min(least_, std::max(lateness, std::chrono::nanoseconds::zero()));
    if (++seen_ < kWindow) return;
    lead_ = std::min(least_, kMaxLead);
    least_ = std::chrono::nanoseconds::max();
    seen_ = 0;
  }

 private:
  std::chrono::nanoseconds lead_{0};
  std::chrono::nanoseconds least_ = std::chrono::nanoseconds::max();
  int seen_ = 0;
};

}  // namespace selkin
