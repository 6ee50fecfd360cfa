#include "updatelog/LogFeedingDriver.h"

#include <utility>

#include "updatelog/TraceLine.h"

namespace selkin {

LogFeedingDriver::LogFeedingDriver(SerialDriver& inner, UpdateRecorder& recorder, Clock clock,
                                   PortNamer namer)
    : ForwardingSerialDriver(inner),
      recorder_(recorder),
      ring_(recorder.Trace()),
      clock_(clock),
      namer_(std::move(namer)),
      start_(clock_()) {}

PortHandle LogFeedingDriver::OpenPort(const char* portName, bool probe) {
  const PortHandle port = Inner().OpenPort(portName, probe);
  const bool ok = port != INVALID_HANDLE_VALUE;
  if (portName == nullptr) {
    ring_.Push(TraceLine(SinceStart()).Opened("(none)", probe, ok).Text());
  } else if (namer_) {
    ring_.Push(TraceLine(SinceStart()).Opened(namer_(portName), probe, ok).Text());
  } else {
    ring_.Push(TraceLine(SinceStart()).Opened(portName, probe, ok).Text());
  }
  return port;
}

bool LogFeedingDriver::SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) {
  const bool ok = Inner().SaveAndClearTimeouts(port, saved, savedOk);
  ring_.Push(TraceLine(SinceStart()).TimeoutsSaved(ok).Text());
  return ok;
}

int LogFeedingDriver::SetLineRate(PortHandle port, std::uint32_t rate) {
  const int taken = Inner().SetLineRate(port, rate);
  if (taken != 0) recorder_.SetRateUsed(rate);
  ring_.Push(TraceLine(SinceStart()).Rate(rate, taken != 0).Text());
  return taken;
}

bool LogFeedingDriver::WriteByte(PortHandle port, std::uint8_t byte) {
  const bool ok = Inner().WriteByte(port, byte);
  ring_.Push(TraceLine(SinceStart()).Sent(byte, ok).Text());
  return ok;
}

bool LogFeedingDriver::WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) {
  const bool ok = Inner().WriteBytes(port, bytes, count);
  for (std::size_t i = 0; i < count; ++i) {
    ring_.Push(TraceLine(SinceStart()).Sent(bytes[i], true).Text());
  }
  if (!ok) ring_.Push(TraceLine(SinceStart()).SendFailed().Text());
  return ok;
}

bool LogFeedingDriver::ReadByte(PortHandle port, std::uint8_t& byte) {
  const bool ok = Inner().ReadByte(port, byte);
  if (ok) {
    ring_.Push(TraceLine(SinceStart()).Received(byte).Text());
  } else {
    ring_.Push(TraceLine(SinceStart()).ReceiveFailed().Text());
  }
  return ok;
}

void LogFeedingDriver::RestoreTimeouts(PortHandle port, const CommTimeouts& saved) {
  Inner().RestoreTimeouts(port, saved);
  ring_.Push(TraceLine(SinceStart()).TimeoutsRestored().Text());
}

void LogFeedingDriver::ClosePort(PortHandle port) {
  Inner().ClosePort(port);
  ring_.Push(TraceLine(SinceStart()).Closed().Text());
}

}  // namespace selkin
