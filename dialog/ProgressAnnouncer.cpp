/*
 * Compares the display with what was last told, not last shown: after 10% told at 0 ms, 12% at 500
 * ms is passed over and 13% at 1000 ms is told.
 */
#include "dialog/ProgressAnnouncer.h"

namespace selkin {

ProgressAnnouncer::News ProgressAnnouncer::Take(const std::string& phase,
                                                const std::string& percent, Clock::time_point now) {
  if (told_ && phase == phase_) {
    if (percent == percent_ || now - toldAt_ < kInterval) return News::kNone;
    percent_ = percent;
    toldAt_ = now;
    return News::kPercent;
  }
  told_ = true;
  phase_ = phase;
  percent_ = percent;
  toldAt_ = now;
  return News::kPhaseAndPercent;
}

void ProgressAnnouncer::Reset() {
  told_ = false;
  phase_.clear();
  percent_.clear();
}

}  // namespace selkin
