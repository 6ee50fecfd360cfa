/*
 * Keeps a bounded history of trace lines: once the ring is full, a push overwrites the oldest
 * slot, and the running count alone tells where to write next and which slots Lines reads back,
 * all under one mutex.
 */
#include "updatelog/TraceRing.h"

#include <algorithm>
#include <cstring>

namespace selkin {

void TraceRing::Push(std::string_view line) {
  const std::size_t length = std::min(line.size(), kLineCapacity);
  std::lock_guard<std::mutex> lock(mutex_);
  Slot& slot = slots_[static_cast<std::size_t>(pushed_ % kLines)];
  std::memcpy(slot.text.data(), line.data(), length);
  slot.length = static_cast<std::uint16_t>(length);
  slot.cut = length < line.size();
  ++pushed_;
}

std::vector<std::string> TraceRing::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint64_t kept = std::min<std::uint64_t>(pushed_, kLines);
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(kept));
  // With 203 lines pushed, n runs from 3 to 202: slots 3 to 199 are read first, then 0 to 2.
  for (std::uint64_t n = pushed_ - kept; n < pushed_; ++n) {
    const Slot& slot = slots_[static_cast<std::size_t>(n % kLines)];
    std::string& line = lines.emplace_back(slot.text.data(), slot.length);
    if (slot.cut) line += "...";
  }
  return lines;
}

std::uint64_t TraceRing::Pushed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pushed_;
}

}  // namespace selkin
