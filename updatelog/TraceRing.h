#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace selkin {

// The last lines of an update's byte trace, kept for its log: a fixed ring of
// fixed-size slots, so that feeding it from the worker thread, a line per byte,
// allocates nothing, writes nothing anywhere and holds its lock only for a copy.
class TraceRing {
 public:
  static constexpr std::size_t kLines = 200;
  // A trace line is a stamp and a few bytes; a longer one (a note) is cut.
  static constexpr std::size_t kLineCapacity = 256;

  // Keeps `line` (without its line break), dropping the oldest beyond kLines.
  void Push(std::string_view line);

  // The lines kept, oldest first.
  std::vector<std::string> Lines() const;
  // How many lines were pushed in all, the dropped ones included.
  std::uint64_t Pushed() const;

 private:
  struct Slot {
    std::uint16_t length = 0;
    bool cut = false;
    std::array<char, kLineCapacity> text;
  };

  mutable std::mutex mutex_;
  std::array<Slot, kLines> slots_;
  std::uint64_t pushed_ = 0;  // the next line goes to slots_[pushed_ % kLines]
};

}  // namespace selkin
