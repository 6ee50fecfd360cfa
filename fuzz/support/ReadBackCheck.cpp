#include "fuzz/support/ReadBackCheck.h"

#include <algorithm>

namespace selkin::fuzz {

namespace {

constexpr std::uint8_t kReadCommand = 0x52;
constexpr std::uint8_t kReadFrameCount = 0x09;
constexpr std::uint8_t kReadFrameSpace = 0x01;
constexpr std::uint64_t kHeadBytes = 5;  // code and the 4-byte length

std::uint32_t Be32(const std::uint8_t* b) {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         std::uint32_t{b[3]};
}

}  // namespace

void ReadBackCheck::Begin() {
  next_ = 0;
  sinceTurn_ = 0;
  replying_ = false;
  last_verdict_ = Verdict::kNone;
  equalRanges_.clear();
}

void ReadBackCheck::Turned() {
  replying_ = false;
  const std::size_t written = sinceTurn_;
  sinceTurn_ = 0;
  if (written < last_.size()) return;
  std::array<std::uint8_t, 12> frame;
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = last_[(next_ + i) % last_.size()];
  std::uint8_t sum = 0;
  for (std::uint8_t b : frame) sum = static_cast<std::uint8_t>(sum + b);
  if (frame[0] != kReadCommand || frame[1] != kReadFrameCount || frame[2] != kReadFrameSpace ||
      sum != 0) {
    return;
  }
  replying_ = true;
  address_ = Be32(&frame[3]);
  count_ = Be32(&frame[7]);
  at_ = 0;
  length_ = 0;
  sum_ = 0;
  equal_ = std::uint64_t{address_} + count_ <= image_.size();
}

void ReadBackCheck::Follow(std::uint8_t byte) {
  const std::uint64_t at = at_++;
  if (at == 0 && byte != kReadCommand) return End(Verdict::kMalformed);
  if (at >= 1 && at < kHeadBytes) {
    length_ = (length_ << 8) | byte;
    if (at == kHeadBytes - 1 && length_ != count_) return End(Verdict::kMalformed);
  } else if (at >= kHeadBytes && at < kHeadBytes + count_) {
    if (equal_ && image_[address_ + (at - kHeadBytes)] != byte) equal_ = false;
  } else if (at == kHeadBytes + count_) {
    if (static_cast<std::uint8_t>(sum_ + byte) != 0) return End(Verdict::kMalformed);
    return End(equal_ ? Verdict::kEqual : Verdict::kDiffers);
  }
  sum_ = static_cast<std::uint8_t>(sum_ + byte);
}

void ReadBackCheck::End(Verdict verdict) {
  replying_ = false;
  last_verdict_ = verdict;
  if (verdict == Verdict::kEqual) equalRanges_.emplace_back(address_, count_);
}

bool ReadBackCheck::WholeImageEqual() const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges = equalRanges_;
  std::sort(ranges.begin(), ranges.end());
  std::uint64_t covered = 0;  // every byte below this was read back equal
  for (const auto& [address, count] : ranges) {
    if (address > covered) return false;
    covered = std::max(covered, std::uint64_t{address} + count);
  }
  return covered >= image_.size();
}

}  // namespace selkin::fuzz
