/*
 * Puts one trace line together in a fixed buffer: the constructor writes the stamp, then an
 * operation's method appends its words. Each append goes through one of the two Put functions,
 * which stop at kCapacity, so a long line is cut and the last byte stays free for the line break.
 */
#include "updatelog/TraceLine.h"

#include <algorithm>
#include <cstring>

namespace selkin {

TraceLine::TraceLine(std::chrono::steady_clock::duration sinceStart) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(sinceStart).count();
  // A negative time would turn into a huge number when made unsigned.
  const std::uint64_t us = micros > 0 ? static_cast<std::uint64_t>(micros) : 0;
  // "[%6llu.%06llu] "
  Put('[');
  Number(us / 1000000, 6, ' ');
  Put('.');
  // Filled with zeros because these are decimals: 120 microseconds must read .000120, not .120.
  Number(us % 1000000, 6, '0');
  Put(']');
  Put(' ');
}

TraceLine& TraceLine::Put(std::string_view text) {
  // length_ never passes kCapacity, so the subtraction cannot wrap.
  const std::size_t n = std::min(text.size(), kCapacity - length_);
  std::memcpy(text_.data() + length_, text.data(), n);
  length_ += n;
  return *this;
}

void TraceLine::Hex(std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  Put(kDigits[byte >> 4]);
  Put(kDigits[byte & 0x0F]);
}

void TraceLine::Number(std::uint64_t value, std::size_t width, char fill) {
  // Room for the largest 64-bit value, which has 20 digits.
  char digits[20];
  std::size_t count = 0;
  // Runs at least once, so that 0 gives a digit. Digits come out lowest first, 9600 as 0, 0, 6, 9,
  // and are written from the back.
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (std::size_t pad = count; pad < width; ++pad) Put(fill);
  while (count > 0) Put(digits[--count]);
}

TraceLine& TraceLine::Opened(std::string_view port, bool probe, bool ok) {
  Put("open ").Put(port);
  if (probe) Put(" (probe)");
  return Put(ok ? ": ok" : ": failed");
}

TraceLine& TraceLine::TimeoutsSaved(bool ok) {
  return Put(ok ? "save and clear timeouts: ok" : "save and clear timeouts: failed");
}

TraceLine& TraceLine::Rate(std::uint32_t rate, bool taken) {
  Put("rate ");
  Number(rate, 1, '0');
  return Put(taken ? ": ok" : ": refused");
}

TraceLine& TraceLine::Sent(std::uint8_t byte, bool ok) {
  Put("TX ");
  Hex(byte);
  if (!ok) Put(" failed");
  return *this;
}

TraceLine& TraceLine::SendFailed() {
  return Put("TX failed");
}

TraceLine& TraceLine::Received(std::uint8_t byte) {
  Put("RX ");
  Hex(byte);
  return *this;
}

TraceLine& TraceLine::ReceiveFailed() {
  return Put("RX failed");
}

TraceLine& TraceLine::TimeoutsRestored() {
  return Put("restore timeouts");
}

TraceLine& TraceLine::Closed() {
  return Put("close");
}

TraceLine& TraceLine::Note(std::string_view text) {
  return Put(text);
}

std::string_view TraceLine::TextWithLineBreak() {
  // The break is not counted in length_, so Text() stays without it and a second call gives the
  // same line. A full line puts it at index 1022, the buffer's last.
  text_[length_] = '\n';
  return {text_.data(), length_ + 1};
}

}  // namespace selkin
