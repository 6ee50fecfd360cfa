#include "updatelog/LogFeedingDriver.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace selkin {

// One trace line being put together: "[     12.345678] " and then the text.
class LogFeedingDriver::Line {
 public:
  explicit Line(std::chrono::steady_clock::duration sinceStart) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(sinceStart).count();
    const unsigned long long us = micros > 0 ? static_cast<unsigned long long>(micros) : 0;
    Put('[');
    // The seconds right-aligned in six places (more when they need them).
    char seconds[24];
    std::size_t digits = 0;
    unsigned long long whole = us / 1000000;
    do {
      seconds[digits++] = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole > 0);
    for (std::size_t pad = digits; pad < 6; ++pad) Put(' ');
    while (digits > 0) Put(seconds[--digits]);
    Put('.');
    unsigned long long fraction = us % 1000000;
    for (int place = 5; place >= 0; --place) {
      text_[length_ + static_cast<std::size_t>(place)] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    length_ += 6;
    Put(']');
    Put(' ');
  }

  Line& operator<<(std::string_view text) {
    const std::size_t n = std::min(text.size(), text_.size() - length_);
    std::memcpy(text_.data() + length_, text.data(), n);
    length_ += n;
    return *this;
  }
  Line& Hex(std::uint8_t byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    Put(kHex[byte >> 4]);
    Put(kHex[byte & 0x0F]);
    return *this;
  }
  Line& Number(std::uint32_t value) {
    char digits[12];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0);
    while (count > 0) Put(digits[--count]);
    return *this;
  }

  std::string_view Text() const { return {text_.data(), length_}; }

 private:
  void Put(char c) {
    if (length_ < text_.size()) text_[length_++] = c;
  }

  std::array<char, TraceRing::kLineCapacity> text_;
  std::size_t length_ = 0;
};

LogFeedingDriver::LogFeedingDriver(SerialDriver& inner, UpdateRecorder& recorder, Clock clock)
    : ForwardingSerialDriver(inner),
      recorder_(recorder),
      ring_(recorder.Trace()),
      clock_(clock),
      start_(clock_()) {}

void LogFeedingDriver::Byte(const char* direction, std::uint8_t byte, bool ok) {
  Line line(clock_() - start_);
  line << direction;
  line.Hex(byte);
  if (!ok) line << " failed";
  ring_.Push(line.Text());
}

PortHandle LogFeedingDriver::OpenPort(const char* portName, bool probe) {
  const PortHandle port = Inner().OpenPort(portName, probe);
  Line line(clock_() - start_);
  line << "open " << (portName != nullptr ? portName : "(none)") << (probe ? " (probe)" : "")
       << (port == INVALID_HANDLE_VALUE ? ": failed" : ": ok");
  ring_.Push(line.Text());
  return port;
}

bool LogFeedingDriver::SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) {
  const bool ok = Inner().SaveAndClearTimeouts(port, saved, savedOk);
  Line line(clock_() - start_);
  line << (ok ? "save and clear timeouts: ok" : "save and clear timeouts: failed");
  ring_.Push(line.Text());
  return ok;
}

int LogFeedingDriver::SetLineRate(PortHandle port, std::uint32_t rate) {
  const int taken = Inner().SetLineRate(port, rate);
  if (taken != 0) recorder_.SetRateUsed(rate);
  Line line(clock_() - start_);
  line << "rate ";
  line.Number(rate) << (taken != 0 ? ": ok" : ": refused");
  ring_.Push(line.Text());
  return taken;
}

bool LogFeedingDriver::WriteByte(PortHandle port, std::uint8_t byte) {
  const bool ok = Inner().WriteByte(port, byte);
  Byte("TX ", byte, ok);
  return ok;
}

bool LogFeedingDriver::WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) {
  const bool ok = Inner().WriteBytes(port, bytes, count);
  for (std::size_t i = 0; i < count; ++i) Byte("TX ", bytes[i], true);
  if (!ok) {
    Line line(clock_() - start_);
    line << "TX failed";
    ring_.Push(line.Text());
  }
  return ok;
}

bool LogFeedingDriver::ReadByte(PortHandle port, std::uint8_t& byte) {
  const bool ok = Inner().ReadByte(port, byte);
  if (ok) {
    Byte("RX ", byte, true);
  } else {
    Line line(clock_() - start_);
    line << "RX failed";
    ring_.Push(line.Text());
  }
  return ok;
}

void LogFeedingDriver::RestoreTimeouts(PortHandle port, const CommTimeouts& saved) {
  Inner().RestoreTimeouts(port, saved);
  Line line(clock_() - start_);
  line << "restore timeouts";
  ring_.Push(line.Text());
}

void LogFeedingDriver::ClosePort(PortHandle port) {
  Inner().ClosePort(port);
  Line line(clock_() - start_);
  line << "close";
  ring_.Push(line.Text());
}

}  // namespace selkin
