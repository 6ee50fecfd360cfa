#include "cli/port/TracingSerialDriver.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace selkin {

TracingSerialDriver::TracingSerialDriver(SerialDriver& inner, std::ostream& out, Clock clock,
                                         PortNamer namer)
    : ForwardingSerialDriver(inner),
      out_(out),
      clock_(std::move(clock)),
      namer_(std::move(namer)),
      start_(clock_()) {}

void TracingSerialDriver::Line(const char* format, ...) {
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(clock_() - start_).count();
  char text[1024];  // room for a long device path
  int n =
      std::snprintf(text, sizeof text, "[%6lld.%06lld] ", static_cast<long long>(micros / 1000000),
                    static_cast<long long>(micros % 1000000));
  va_list args;
  va_start(args, format);
  n += std::vsnprintf(text + n, sizeof text - static_cast<std::size_t>(n), format, args);
  va_end(args);
  if (n > static_cast<int>(sizeof text) - 2) n = static_cast<int>(sizeof text) - 2;
  text[n++] = '\n';
  std::lock_guard<std::mutex> lock(mutex_);
  out_.write(text, n);
}

void TracingSerialDriver::Note(const std::string& text) {
  Line("%s", text.c_str());
}

PortHandle TracingSerialDriver::OpenPort(const char* portName, bool probe) {
  const PortHandle port = Inner().OpenPort(portName, probe);
  const std::string name = portName == nullptr ? std::string("(none)")
                           : namer_            ? namer_(portName)
                                               : std::string(portName);
  Line("open %s%s: %s", name.c_str(), probe ? " (probe)" : "",
       port == INVALID_HANDLE_VALUE ? "failed" : "ok");
  return port;
}

bool TracingSerialDriver::SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved,
                                               bool& savedOk) {
  const bool ok = Inner().SaveAndClearTimeouts(port, saved, savedOk);
  Line("save and clear timeouts: %s", ok ? "ok" : "failed");
  return ok;
}

int TracingSerialDriver::SetLineRate(PortHandle port, std::uint32_t rate) {
  const int taken = Inner().SetLineRate(port, rate);
  Line("rate %u: %s", static_cast<unsigned>(rate), taken != 0 ? "ok" : "refused");
  return taken;
}

bool TracingSerialDriver::WriteByte(PortHandle port, std::uint8_t byte) {
  const bool ok = Inner().WriteByte(port, byte);
  Line(ok ? "TX %02X" : "TX %02X failed", static_cast<unsigned>(byte));
  return ok;
}

bool TracingSerialDriver::WriteBytes(PortHandle port, const std::uint8_t* bytes,
                                     std::size_t count) {
  const bool ok = Inner().WriteBytes(port, bytes, count);
  for (std::size_t i = 0; i < count; ++i) Line("TX %02X", static_cast<unsigned>(bytes[i]));
  if (!ok) Line("TX failed");
  return ok;
}

bool TracingSerialDriver::ReadByte(PortHandle port, std::uint8_t& byte) {
  const bool ok = Inner().ReadByte(port, byte);
  if (ok) {
    Line("RX %02X", static_cast<unsigned>(byte));
  } else {
    Line("RX failed");
  }
  return ok;
}

void TracingSerialDriver::RestoreTimeouts(PortHandle port, const CommTimeouts& saved) {
  Inner().RestoreTimeouts(port, saved);
  Line("restore timeouts");
}

void TracingSerialDriver::ClosePort(PortHandle port) {
  Inner().ClosePort(port);
  Line("close");
}

}  // namespace selkin
