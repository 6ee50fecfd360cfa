#pragma once

#include <chrono>
#include <string>

namespace selkin {

// When the progress display's words are told to a screen reader. The window
// shows them on every tick of the engine's progress timer, twice a second; a
// screen reader that spoke each would never finish a sentence. So a new phase
// is told at once, with its percentage, and a new percentage within a phase
// at most once a second: the one shown at the first tick a second or more
// after the last one told.
class ProgressAnnouncer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{1000};

  enum class News { kNone, kPercent, kPhaseAndPercent };

  // What of the display showing `phase` and `percent` at `now` is to be told.
  News Take(const std::string& phase, const std::string& percent, Clock::time_point now);
  // Nothing has been told: the next display's phase is news.
  void Reset();

 private:
  bool told_ = false;
  std::string phase_;
  std::string percent_;
  Clock::time_point toldAt_{};
};

}  // namespace selkin
