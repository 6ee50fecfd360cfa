/*
 * Builds the script of a whole firmware update as a list of exchanges, each pairing the bytes due
 * from the engine with the radio's answer. Small helpers assemble checksummed frames, and the turn
 * builders string them together by phase: link-up, setup, programming and verifying. The frames
 * are built here independently of the engine, so a test compares two separate renderings of the
 * protocol. TestImages supplies the data they carry.
 */
#include "RadioTurns.h"

#include <algorithm>

namespace selkin::test {

std::uint8_t Checksum(const Bytes& bytes) {
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  // Negating the sum makes a frame and its checksum add up to 0 modulo 256. For StatusReply(3), 5F
  // + 02 + 03 + 00 = 64, so the checksum is 9C.
  return static_cast<std::uint8_t>(-sum);
}

Bytes WithChecksum(Bytes frame) {
  const std::uint8_t sum = Checksum(frame);
  frame.push_back(sum);
  return frame;
}

Bytes Be32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes NewRateFrame(std::uint32_t rate) {
  // The rate travels in hundreds, high byte first: 115200 gives 1152 = 0x0480, sent as 04 80. A
  // remainder below 100 is dropped, and the value fits its two bytes up to 6553500.
  const std::uint32_t h = rate / 100;
  return WithChecksum({0x3F, 0x06, static_cast<std::uint8_t>(h >> 8),
                       static_cast<std::uint8_t>(h & 0xFF), 0x08, 0x98, 0x01, 0x01});
}

Bytes UnitReply(std::uint16_t unit) {
  return WithChecksum(
      {0x37, 0x02, static_cast<std::uint8_t>(unit >> 8), static_cast<std::uint8_t>(unit & 0xFF)});
}

Bytes StatusReply(std::uint8_t status) {
  return WithChecksum({0x5F, 0x02, status, 0x00});
}

Bytes UploadFrame(std::span<const std::uint8_t> program) {
  // The length goes in front and counts the program alone, but the checksum covers the length
  // bytes too.
  Bytes frame = Be32(static_cast<std::uint32_t>(program.size()));
  frame.insert(frame.end(), program.begin(), program.end());
  return WithChecksum(std::move(frame));
}

Bytes ProgramFrame(std::uint32_t address, std::span<const std::uint8_t> data) {
  Bytes frame{0x50};
  const Bytes a = Be32(address);
  frame.insert(frame.end(), a.begin(), a.end());
  frame.insert(frame.end(), data.begin(), data.end());
  return WithChecksum(std::move(frame));
}

Bytes ReadFrame(std::uint32_t address, std::uint32_t count) {
  Bytes frame{0x52, 0x09, 0x01};
  const Bytes a = Be32(address);
  const Bytes c = Be32(count);
  frame.insert(frame.end(), a.begin(), a.end());
  frame.insert(frame.end(), c.begin(), c.end());
  return WithChecksum(std::move(frame));
}

Bytes ReadReplyFrame(std::span<const std::uint8_t> data) {
  Bytes frame{0x52};
  const Bytes l = Be32(static_cast<std::uint32_t>(data.size()));
  frame.insert(frame.end(), l.begin(), l.end());
  frame.insert(frame.end(), data.begin(), data.end());
  return WithChecksum(std::move(frame));
}

bool IsBlank(std::span<const std::uint8_t> block) {
  // An empty block counts as blank, since all_of holds for an empty range.
  return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0xFF; });
}

Turns LinkUpTurns(std::span<const std::uint8_t> boot, std::size_t silentBursts) {
  const Bytes burst(10, 0x00);
  // Silent bursts are turns without a reply: with silentBursts at 2, the engine has to write 30
  // zero bytes before the first answer comes.
  Turns turns(silentBursts, Exchange{burst, {}});
  turns.push_back({burst, {0x00}});
  turns.push_back({{0x55}, {0xAA}});
  turns.push_back({{0x07}, {0x07}});
  turns.push_back({{0x3C}, {0x3C}});
  // One turn per byte, so each echo becomes readable before the next byte is due.
  for (std::uint8_t b : boot) turns.push_back({{b}, {b}});
  // Expects no write, so this reply is queued right behind the echo of the last boot byte.
  turns.push_back({{}, {0xAA}});
  return turns;
}

Turns SetupTurns(const FirmwareImages& images, std::uint16_t unit, std::uint32_t rate) {
  return {
      {{0x27}, UnitReply(unit)},
      {{0x10, 0x04, 0x30, 0x31, 0x31, 0x34, 0x26}, {0x06}},
      {NewRateFrame(rate), {0x06}},
      {{0x06}, {0x06}},
      {{0x40}, {0x06}},
      {UploadFrame(images.transition), {0x06}},
      {{0x4F}, StatusReply(3)},
      {{0x43}, {0x06}},
      {UploadFrame(images.selection), {0x06}},
  };
}

Turns ProgramTurns(std::span<const std::uint8_t> image, std::uint32_t unit) {
  Turns turns;
  // The unit must not be 0, or the loop would never end, and must divide the image size, as
  // subspan may not reach past the end.
  for (std::uint32_t offset = 0; offset < image.size(); offset += unit) {
    const auto block = image.subspan(offset, unit);
    if (!IsBlank(block)) turns.push_back({ProgramFrame(offset, block), {0x06}});
    // Stands outside the blank test: the status turn follows the fifth block even if that block
    // was skipped. An image of fewer than five blocks gets none.
    if (offset == 4 * unit) turns.push_back({{0x4F}, StatusReply(4)});
  }
  // Sent even when all blocks were blank. B4 is the checksum of the five bytes before it.
  turns.push_back({{0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4}, {0x06}});
  return turns;
}

Turns VerifyTurns(std::span<const std::uint8_t> flash, std::uint32_t unit) {
  Turns turns;
  for (std::uint32_t offset = 0; offset < flash.size(); offset += unit) {
    // Unlike programming, blank blocks are not skipped here: all of the flash is read back.
    turns.push_back({ReadFrame(offset, unit), ReadReplyFrame(flash.subspan(offset, unit))});
    if (offset == 4 * unit) turns.push_back({{0x4F}, StatusReply(3)});
  }
  return turns;
}

Turns FullUpdateTurns(const FirmwareImages& images, std::uint16_t unit, std::uint32_t rate) {
  Turns turns = LinkUpTurns(images.boot);
  Append(turns, SetupTurns(images, unit, rate));
  Append(turns, ProgramTurns(images.firmware, unit));
  Append(turns, VerifyTurns(images.firmware, unit));
  return turns;
}

void Append(Turns& to, const Turns& more) {
  // The two lists must be different objects, as insert may not take a range from the vector it
  // changes.
  to.insert(to.end(), more.begin(), more.end());
}

TestImages::TestImages()
    : firmware(kFirmwareImageSize, 0xFF),
      boot(kBootProgramSize),
      transition(kTransitionProgramSize),
      selection(kSelectionProgramSize) {
  // Every value, 0x00 and 0xFF included, so echoes and checksums see them all.
  for (std::size_t i = 0; i < boot.size(); ++i) boot[i] = static_cast<std::uint8_t>(i * 7 + 1);
  for (std::size_t i = 0; i < transition.size(); ++i) transition[i] = static_cast<std::uint8_t>(i);
  for (std::size_t i = 0; i < selection.size(); ++i) {
    selection[i] = static_cast<std::uint8_t>(255 - i);
  }
}

TestImages& TestImages::Set(std::uint32_t offset, std::uint8_t value) {
  // The image starts out all 0xFF, which ProgramTurns skips, so each block a test wants programmed
  // needs a value set here. An offset outside the image throws.
  firmware.at(offset) = value;
  return *this;
}

// The spans borrow this object's buffers: it must outlive them, and a later Set shows through.
FirmwareImages TestImages::View() const {
  return FirmwareImages{
      std::span<const std::uint8_t, kFirmwareImageSize>(firmware.data(), kFirmwareImageSize),
      std::span<const std::uint8_t, kBootProgramSize>(boot.data(), kBootProgramSize),
      std::span<const std::uint8_t, kTransitionProgramSize>(transition.data(),
                                                            kTransitionProgramSize),
      std::span<const std::uint8_t, kSelectionProgramSize>(selection.data(),
                                                           kSelectionProgramSize)};
}

}  // namespace selkin::test
