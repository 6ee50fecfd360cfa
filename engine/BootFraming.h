#pragma once

// The boot link's byte layouts, apart from any port: big-endian numbers, the
// checksum, the frames the engine builds and how a reply to a command is judged.
// Everything here is pure, so it can be checked byte by byte without a driver.

#include <array>
#include <cstdint>
#include <span>

#include "engine/BootCommands.h"
#include "engine/ResultCodes.h"

namespace selkin {

constexpr std::uint16_t GetBe16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

constexpr std::uint32_t GetBe32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

constexpr void PutBe16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 8);
  out[1] = static_cast<std::uint8_t>(value);
}

constexpr void PutBe32(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

// The 8-bit sum of `bytes`, added to `start`.
constexpr std::uint8_t ByteSum(std::span<const std::uint8_t> bytes, std::uint8_t start = 0) {
  std::uint8_t sum = start;
  for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
  return sum;
}

// The checksum byte that follows `bytes`: the two's complement of their 8-bit
// sum, so that a whole frame sums to 0. `sumBefore` is the sum of any earlier
// bytes of the same frame that went out separately (a header, a length field).
constexpr std::uint8_t FrameChecksum(std::span<const std::uint8_t> bytes,
                                     std::uint8_t sumBefore = 0) {
  return static_cast<std::uint8_t>(0x100 - ByteSum(bytes, sumBefore));
}

// CMD_DEVICE_SELECT with this radio's device code.
inline constexpr std::size_t kDeviceSelectFrameSize = 7;
constexpr std::array<std::uint8_t, kDeviceSelectFrameSize> DeviceSelectFrame() {
  std::array<std::uint8_t, kDeviceSelectFrameSize> frame = {
      CMD_DEVICE_SELECT, 4, '0', '1', '1', '4'};
  frame[6] = FrameChecksum(std::span(frame).first(6));
  return frame;
}

// CMD_NEW_RATE: the rate in hundreds, then four bytes that are the same for every rate.
inline constexpr std::size_t kNewRateFrameSize = 9;
constexpr std::array<std::uint8_t, kNewRateFrameSize> NewRateFrame(std::uint32_t rate) {
  std::array<std::uint8_t, kNewRateFrameSize> frame = {CMD_NEW_RATE, 6,    0,    0,
                                                       0x08,         0x98, 0x01, 0x01};
  PutBe16(&frame[2], static_cast<std::uint16_t>(rate / 100));
  frame[8] = FrameChecksum(std::span(frame).first(8));
  return frame;
}

// CMD_READ_MEMORY for `count` bytes from `address`.
inline constexpr std::size_t kReadMemoryFrameSize = 12;
constexpr std::array<std::uint8_t, kReadMemoryFrameSize> ReadMemoryFrame(std::uint32_t address,
                                                                         std::uint32_t count) {
  std::array<std::uint8_t, kReadMemoryFrameSize> frame = {CMD_READ_MEMORY, 9, 0x01};
  PutBe32(&frame[3], address);
  PutBe32(&frame[7], count);
  frame[11] = FrameChecksum(std::span(frame).first(11));
  return frame;
}

// The head of a CMD_PROGRAM_BLOCK frame; the block's bytes and the checksum follow.
inline constexpr std::size_t kProgramBlockHeaderSize = 5;
constexpr std::array<std::uint8_t, kProgramBlockHeaderSize> ProgramBlockHeader(
    std::uint32_t address) {
  std::array<std::uint8_t, kProgramBlockHeaderSize> header = {CMD_PROGRAM_BLOCK};
  PutBe32(&header[1], address);
  return header;
}

// The length field that starts a program upload; the program and the checksum follow.
constexpr std::array<std::uint8_t, 4> UploadLengthField(std::uint32_t size) {
  std::array<std::uint8_t, 4> field = {};
  PutBe32(field.data(), size);
  return field;
}

// The one status reply that reports `status`.
inline constexpr std::size_t kStatusReplySize = 5;
constexpr std::array<std::uint8_t, kStatusReplySize> StatusReply(std::uint8_t status) {
  std::array<std::uint8_t, kStatusReplySize> reply = {REPLY_STATUS, 0x02, status, 0x00};
  reply[4] = FrameChecksum(std::span(reply).first(4));
  return reply;
}

// The first byte of the error reply to `command`.
constexpr std::uint8_t ErrorReplyCode(std::uint8_t command) {
  return static_cast<std::uint8_t>(command | REPLY_ERROR_BIT);
}

// True when the two bytes are the error reply to `command` with a usable code.
// An error reply carrying code 0 is malformed: passing that 0 on would report
// the failed command as a success.
constexpr bool IsErrorReplyTo(std::uint8_t command, const std::uint8_t* reply) {
  return reply[0] == ErrorReplyCode(command) && reply[1] != 0;
}

// The result of a reply to `command` that may only be the acknowledge or the
// command's own error reply: 0, the radio's error code, or ERR_COMM. The second
// byte is looked at only for an error reply, which always has one.
constexpr int AckOrErrorResult(std::uint8_t command, const std::uint8_t* reply) {
  if (reply[0] == REPLY_ACK) return 0;
  if (IsErrorReplyTo(command, reply)) return reply[1];
  return ERR_COMM;
}

}  // namespace selkin
