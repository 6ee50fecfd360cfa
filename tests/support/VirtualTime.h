#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace selkin::test {

// A clock that moves only when a fake says so: when the driver has nothing to
// deliver before the next timer, time jumps to that timer and it ticks. Tests of
// deadlines therefore run instantly and always the same way.
class VirtualTime {
 public:
  using TickHandler = std::function<void(unsigned id)>;

  void SetTickHandler(TickHandler handler);
  std::uint64_t Now() const;

  void Arm(unsigned id, unsigned periodMs);
  bool Disarm(unsigned id);
  bool Armed(unsigned id) const;

  // Moves to `target`, ticking every timer that falls due on the way.
  void AdvanceTo(std::uint64_t target);
  void Advance(std::uint64_t ms) { AdvanceTo(Now() + ms); }
  // Moves to the earlier of `nextEvent` and the next due timer. False when
  // neither exists: nothing would ever happen.
  bool AdvanceToNext(std::optional<std::uint64_t> nextEvent);

 private:
  struct Timer {
    std::uint64_t period;
    std::uint64_t due;
  };
  mutable std::mutex mutex_;
  std::uint64_t now_ = 0;
  std::map<unsigned, Timer> timers_;
  TickHandler handler_;
};

}  // namespace selkin::test
