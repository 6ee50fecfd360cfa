#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace selkin {

// One line of an update's byte trace, as selkin-flash --trace writes it and an
// update's log keeps it: the time since the trace began, then what crossed the
// driver ("[     12.345678] TX 55", "[     0.000120] open /dev/ttyUSB0: ok").
// Both the command line's tracer and the log's feeder make their lines here, so
// that the two cannot say the same thing differently. The log's feeder makes
// one for every byte of every update on the worker, so it is put together by
// hand in a buffer of its own: no allocation, no locale, no formatting library.
class TraceLine {
 public:
  // The longest text a line holds (a long device path fits); the rest is cut.
  static constexpr std::size_t kCapacity = 1022;

  // The stamp; a time before the start counts as 0.
  explicit TraceLine(std::chrono::steady_clock::duration sinceStart);

  // What each port operation's line says after the stamp.
  TraceLine& Opened(std::string_view port, bool probe, bool ok);  // "open COM1 (probe): ok"
  TraceLine& TimeoutsSaved(bool ok);                              // "save and clear timeouts: ok"
  TraceLine& Rate(std::uint32_t rate, bool taken);                // "rate 9600: refused"
  TraceLine& Sent(std::uint8_t byte, bool ok);                    // "TX 55", "TX 55 failed"
  TraceLine& SendFailed();                                        // "TX failed": a run of bytes
  TraceLine& Received(std::uint8_t byte);                         // "RX AA"
  TraceLine& ReceiveFailed();                                     // "RX failed"
  TraceLine& TimeoutsRestored();                                  // "restore timeouts"
  TraceLine& Closed();                                            // "close"
  // A line of the front end's own, as it is.
  TraceLine& Note(std::string_view text);

  // The line without its line break.
  std::string_view Text() const { return {text_.data(), length_}; }
  // The line with its line break, for an output.
  std::string_view TextWithLineBreak();

 private:
  TraceLine& Put(std::string_view text);
  void Put(char c) {
    if (length_ < kCapacity) text_[length_++] = c;
  }
  void Hex(std::uint8_t byte);
  // At least `width` digits, filled with `fill` on the left.
  void Number(std::uint64_t value, std::size_t width, char fill);

  std::array<char, kCapacity + 1> text_;  // one more for the line break
  std::size_t length_ = 0;
};

}  // namespace selkin
