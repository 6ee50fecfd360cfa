#include "cli/process/OutputPatience.h"

namespace selkin {

bool OutputPatience::Wait(const WakeSignal& written,
                          std::optional<std::chrono::milliseconds> limit) const {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> end;
  if (limit) end = Clock::now() + *limit;
  bool stopped = false;
  for (;;) {
    if (!stopped && stop_ != nullptr && stop_->Wait(std::chrono::nanoseconds::zero())) {
      stopped = true;
      const Clock::time_point graceEnds = Clock::now() + grace_;
      if (!end || graceEnds < *end) end = graceEnds;
    }
    std::optional<std::chrono::milliseconds> left;
    if (end) {
      const Clock::time_point now = Clock::now();
      if (*end <= now) return written.Wait(std::chrono::nanoseconds::zero());
      // Rounded up: a wait that ends before the time would only be made again.
      left = std::chrono::ceil<std::chrono::milliseconds>(*end - now);
    }
    // Until a stop comes it ends the wait as well; once it has come it stays
    // raised, and only the time left ends the wait (`written` twice is a wait
    // on it alone).
    const WakeSignal& alsoEnds = stop_ != nullptr && !stopped ? *stop_ : written;
    // Otherwise a stop, the time, or an interrupted wait: look again.
    if (WaitForEither(written, alsoEnds, left) == 0) return true;
  }
}

}  // namespace selkin
