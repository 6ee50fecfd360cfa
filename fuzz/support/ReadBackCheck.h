#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace selkin::fuzz {

// Follows the read commands the engine writes and the replies the radio gives
// them, on its own reading of the frames, so that a success can be checked
// against what really came back: every byte of the image, once read in a
// well-formed reply, equal to the image.
class ReadBackCheck {
 public:
  enum class Verdict : std::uint8_t {
    kNone,       // no reply to a read command was read whole
    kEqual,      // well-formed, and its data are the image's
    kDiffers,    // well-formed, and its data are not the image's
    kMalformed,  // wrong code, length or checksum
  };

  explicit ReadBackCheck(std::span<const std::uint8_t> image) : image_(image) {}

  void Begin();
  void Wrote(std::uint8_t byte) {
    last_[next_] = byte;
    next_ = (next_ + 1) % last_.size();
    if (sinceTurn_ < last_.size()) ++sinceTurn_;
  }
  // The engine looks at the line after writing: a reply to what it wrote may follow.
  void Turned();
  void Read(std::uint8_t byte) {
    if (replying_) Follow(byte);
  }

  // True when the replies read back cover the whole image, all equal to it.
  bool WholeImageEqual() const;
  // The last reply to a read command that was read to its end.
  Verdict LastVerdict() const { return last_verdict_; }

 private:
  void Follow(std::uint8_t byte);
  void End(Verdict verdict);

  std::span<const std::uint8_t> image_;
  std::array<std::uint8_t, 12> last_{};  // the last bytes written, as a ring
  std::size_t next_ = 0;
  std::size_t sinceTurn_ = 0;

  bool replying_ = false;  // the engine is reading a reply to a read command
  std::uint32_t address_ = 0;
  std::uint32_t count_ = 0;
  std::uint64_t at_ = 0;  // bytes of the reply so far
  std::uint32_t length_ = 0;
  std::uint8_t sum_ = 0;
  bool equal_ = true;
  Verdict last_verdict_ = Verdict::kNone;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> equalRanges_;  // address, count
};

}  // namespace selkin::fuzz
