/*
 * Wraps a serial driver and writes a time-stamped line for what passes through it. Each override
 * calls the inner driver first and logs afterwards, so a line can tell the outcome and its time is
 * that of the operation's end. Results go back to the caller unchanged. The lines meet in Write,
 * which puts them on the shared stream one at a time.
 */
#include "cli/port/TracingSerialDriver.h"

#include <string>

namespace selkin {

// `start_` is read through the member `clock_`, since the parameter has been moved from by then.
// This works because `clock_` is declared before `start_`; keep that order. The clock must not be
// empty.
TracingSerialDriver::TracingSerialDriver(SerialDriver& inner, std::ostream& out, Clock clock,
                                         PortNamer namer)
    : ForwardingSerialDriver(inner),
      out_(out),
      clock_(std::move(clock)),
      namer_(std::move(namer)),
      start_(clock_()) {}

void TracingSerialDriver::Write(TraceLine& line) {
  // The text is only a view, so `line` has to stay alive and unchanged until the write is done.
  // One write under the lock keeps lines of two threads from mixing.
  const std::string_view text = line.TextWithLineBreak();
  std::lock_guard<std::mutex> lock(mutex_);
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void TracingSerialDriver::Note(const std::string& text) {
  Write(Stamped().Note(text));
}

PortHandle TracingSerialDriver::OpenPort(const char* portName, bool probe) {
  const PortHandle port = Inner().OpenPort(portName, probe);
  // A null name never reaches the namer or the string constructor, which must not be given one.
  const std::string name = portName == nullptr ? std::string("(none)")
                           : namer_            ? namer_(portName)
                                               : std::string(portName);
  Write(Stamped().Opened(name, probe, port != INVALID_HANDLE_VALUE));
  return port;
}

bool TracingSerialDriver::SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved,
                                               bool& savedOk) {
  const bool ok = Inner().SaveAndClearTimeouts(port, saved, savedOk);
  Write(Stamped().TimeoutsSaved(ok));
  return ok;
}

int TracingSerialDriver::SetLineRate(PortHandle port, std::uint32_t rate) {
  const int taken = Inner().SetLineRate(port, rate);
  Write(Stamped().Rate(rate, taken != 0));
  return taken;
}

bool TracingSerialDriver::WriteByte(PortHandle port, std::uint8_t byte) {
  const bool ok = Inner().WriteByte(port, byte);
  Write(Stamped().Sent(byte, ok));
  return ok;
}

bool TracingSerialDriver::WriteBytes(PortHandle port, const std::uint8_t* bytes,
                                     std::size_t count) {
  const bool ok = Inner().WriteBytes(port, bytes, count);
  for (std::size_t i = 0; i < count; ++i) Write(Stamped().Sent(bytes[i], true));
  if (!ok) Write(Stamped().SendFailed());
  return ok;
}

bool TracingSerialDriver::ReadByte(PortHandle port, std::uint8_t& byte) {
  const bool ok = Inner().ReadByte(port, byte);
  // After a failed read `byte` may hold nothing meaningful, so the line leaves it out.
  Write(ok ? Stamped().Received(byte) : Stamped().ReceiveFailed());
  return ok;
}

void TracingSerialDriver::RestoreTimeouts(PortHandle port, const CommTimeouts& saved) {
  Inner().RestoreTimeouts(port, saved);
  Write(Stamped().TimeoutsRestored());
}

void TracingSerialDriver::ClosePort(PortHandle port) {
  Inner().ClosePort(port);
  Write(Stamped().Closed());
}

}  // namespace selkin
