/*
 * Plays the flashing tool's side of the protocol against the simulated radio. The free functions
 * build frames and a test image; Exchange writes a frame and collects the reply, and Expect
 * compares that reply with the bytes it must have. A session runs LinkUp, SetUp, Program and
 * Verify in that order, since each needs the radio in the stage where the one before leaves it. A
 * step stops at the first mismatch, returns false and leaves the reason in error_. DriverLine
 * carries the bytes to and from the driver.
 */
#include "ScriptedClient.h"

#include <algorithm>
#include <cstdio>

namespace selkin::sim::test {
namespace {

using Clock = std::chrono::steady_clock;

void PutBigEndian32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

bool IsBlank(const std::uint8_t* data, std::size_t count) {
  return std::all_of(data, data + count, [](std::uint8_t b) { return b == 0xFF; });
}

}  // namespace

std::string HexText(const Bytes& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Above 16 bytes only the first 12 are shown, with the total; 13 to 16 bytes are still written
    // out in full.
    if (i == 12 && bytes.size() > 16)
      return text + "... (" + std::to_string(bytes.size()) + " bytes)";
    char b[4];
    std::snprintf(b, sizeof b, "%02X", static_cast<unsigned>(bytes[i]));
    if (i != 0) text += ' ';
    text += b;
  }
  return text.empty() ? "(nothing)" : text;
}

Bytes WithChecksum(Bytes frame) {
  std::uint8_t sum = 0;
  for (std::uint8_t b : frame) sum = static_cast<std::uint8_t>(sum + b);
  // The two's complement makes the whole frame add up to zero modulo 256: 5F 02 03 00 add up to
  // 64, so 9C is appended.
  frame.push_back(static_cast<std::uint8_t>(-sum));
  return frame;
}

Bytes DeviceSelectFrame() {
  return WithChecksum({0x10, 0x04, '0', '1', '1', '4'});
}

Bytes NewRateFrame(std::uint32_t rate) {
  // Sent in hundreds as two bytes, so 57600 becomes 576, or 02 40; a remainder below 100 is lost.
  const std::uint32_t r = rate / 100;
  return WithChecksum({0x3F, 0x06, static_cast<std::uint8_t>(r >> 8), static_cast<std::uint8_t>(r),
                       0x08, 0x98, 0x01, 0x01});
}

// An upload has no command byte: it is the size, the data and a checksum over both, size + 5 bytes
// in total.
Bytes UploadFrame(std::uint32_t size) {
  Bytes frame;
  PutBigEndian32(frame, size);
  for (std::uint32_t i = 0; i < size; ++i) frame.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  return WithChecksum(std::move(frame));
}

// The length is not part of the frame, so count has to be the unit the radio works with.
Bytes BlockFrame(std::uint32_t address, const std::uint8_t* data, std::size_t count) {
  Bytes frame{0x50};
  PutBigEndian32(frame, address);
  frame.insert(frame.end(), data, data + count);
  return WithChecksum(std::move(frame));
}

Bytes EndRecord() {
  // A block frame with the address FFFFFFFF and no data. 50 and four times FF leave 4C modulo 256,
  // which B4 completes.
  return {0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4};
}

Bytes ReadFrame(std::uint32_t address, std::uint32_t count) {
  Bytes frame{0x52, 0x09, 0x01};
  PutBigEndian32(frame, address);
  PutBigEndian32(frame, count);
  return WithChecksum(std::move(frame));
}

Bytes StatusReply(std::uint8_t status) {
  return WithChecksum({0x5F, 0x02, status, 0x00});
}

Bytes TestImage() {
  Bytes image(262144, 0xFF);
  for (std::size_t block = 0; block < image.size() / 128; ++block) {
    // With block 4 blank, the status inquiry at the fifth position has to work although no block
    // was sent there.
    if (block == 4 || block % 7 == 3) continue;  // blank
    for (std::size_t i = block * 128; i < (block + 1) * 128; ++i) {
      image[i] = static_cast<std::uint8_t>((i * 13 + block) % 251);
    }
  }
  return image;
}

bool DriverLine::Write(const Bytes& bytes) {
  for (std::uint8_t b : bytes) {
    if (!driver_.WriteByte(port_, b)) return false;
  }
  return true;
}

Bytes DriverLine::Read(std::size_t count, std::chrono::milliseconds within) {
  Bytes got;
  // One deadline covers the whole call. On a timeout or a driver error the bytes read so far are
  // returned, so callers must check the length.
  const auto deadline = Clock::now() + within;
  while (got.size() < count) {
    std::uint32_t waiting = 0;
    if (!driver_.BytesWaiting(port_, waiting)) break;
    if (waiting > 0) {
      std::uint8_t b;
      if (!driver_.ReadByte(port_, b)) break;
      got.push_back(b);
      continue;
    }
    // Rounded up, or the last fraction of a millisecond would count as zero and end the wait
    // early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    driver_.WaitReadable(port_, left, wake_);
  }
  return got;
}

bool DriverLine::SetRate(std::uint32_t rate) {
  return driver_.SetLineRate(port_, rate) == 1;
}

bool ScriptedClient::Fail(std::string what) {
  error_ = std::move(what);
  return false;
}

Bytes ScriptedClient::Exchange(const Bytes& frame, std::size_t replyLength) {
  if (!line_.Write(frame)) return {};
  return line_.Read(replyLength, replyWait_);
}

bool ScriptedClient::Expect(const Bytes& frame, const Bytes& reply) {
  // Reads no more than the expected length, so surplus bytes stay on the line and turn up in the
  // next exchange.
  const Bytes got = Exchange(frame, reply.size());
  if (got != reply) {
    return Fail("sent " + HexText(frame) + ", expected " + HexText(reply) + ", received " +
                HexText(got));
  }
  return true;
}

bool ScriptedClient::Match(std::uint32_t rate, int bursts) {
  if (!line_.SetRate(rate)) return Fail("the line did not take " + std::to_string(rate));
  for (int i = 0; i < bursts; ++i) {
    if (!line_.Write(Bytes(10, 0x00))) return Fail("burst not written");
    if (line_.Read(1, replyWait_) == Bytes{0x00}) return true;
  }
  return Fail("no 0x00 answer at " + std::to_string(rate));
}

bool ScriptedClient::LinkUp(std::uint32_t rate) {
  if (!Match(rate) || !Expect({0x55}, {0xAA}) || !Expect({0x07}, {0x07}) ||
      !Expect({0x3C}, {0x3C})) {
    return false;
  }
  for (std::uint32_t k = 0; k < 1852; ++k) {
    const std::uint8_t b = static_cast<std::uint8_t>(k * 29 + 3);
    if (!Expect({b}, {b})) return Fail("boot byte " + std::to_string(k) + ": " + error_);
  }
  // This AA follows the last echo unasked, so it is read without sending anything.
  const Bytes done = line_.Read(1, replyWait_);
  if (done != Bytes{0xAA}) return Fail("boot upload ended with " + HexText(done));
  return true;
}

bool ScriptedClient::SetUp(std::uint32_t workRate, std::uint16_t* unit) {
  const Bytes unitReply = Exchange({0x27}, 5);
  // The length check comes first because the others index the reply. Adding a checksum to the
  // first four bytes must give back the same five.
  if (unitReply.size() != 5 || unitReply[0] != 0x37 || unitReply[1] != 0x02 ||
      WithChecksum({unitReply.begin(), unitReply.end() - 1}) != unitReply) {
    return Fail("unit inquiry answered " + HexText(unitReply));
  }
  if (unit) *unit = static_cast<std::uint16_t>(unitReply[2] << 8 | unitReply[3]);
  if (!Expect(DeviceSelectFrame(), {0x06}) || !Expect(NewRateFrame(workRate), {0x06})) {
    return false;
  }
  // Only now, because the acknowledge still arrives at the old rate, while the 06 that follows has
  // to go out at the new one.
  if (!line_.SetRate(workRate)) return Fail("the line did not take " + std::to_string(workRate));
  return Expect({0x06}, {0x06}) && Expect({0x40}, {0x06}) && Expect(UploadFrame(905), {0x06}) &&
         Expect({0x4F}, StatusReply(3)) && Expect({0x43}, {0x06}) &&
         Expect(UploadFrame(1367), {0x06});
}

// The image size must be a multiple of a non-zero unit, because a whole unit is read at each
// offset.
bool ScriptedClient::Program(const Bytes& image, std::uint32_t unit) {
  for (std::uint32_t offset = 0; offset < image.size(); offset += unit) {
    if (!IsBlank(&image[offset], unit) &&
        !Expect(BlockFrame(offset, &image[offset], unit), {0x06})) {
      return false;
    }
    // Kept apart from the blank test, so the inquiry goes out at the fifth position even when its
    // block was skipped.
    if (offset == 4 * unit && !Expect({0x4F}, StatusReply(4))) return false;
  }
  return Expect(EndRecord(), {0x06});
}

bool ScriptedClient::Verify(const Bytes& image, std::uint32_t unit) {
  for (std::uint32_t offset = 0; offset < image.size(); offset += unit) {
    Bytes expected{0x52, 0, 0, static_cast<std::uint8_t>(unit >> 8),
                   static_cast<std::uint8_t>(unit)};
    expected.insert(expected.end(), image.begin() + offset, image.begin() + offset + unit);
    if (!Expect(ReadFrame(offset, unit), WithChecksum(std::move(expected)))) {
      return Fail("read at " + std::to_string(offset) + ": " + error_);
    }
    if (offset == 4 * unit && !Expect({0x4F}, StatusReply(3))) return false;
  }
  return true;
}

}  // namespace selkin::sim::test
