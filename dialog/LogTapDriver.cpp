/*
 * Each operation asks Target() afresh and hands its arguments and result through unchanged,
 * keeping nothing between calls. A new route therefore takes effect with the next operation, while
 * one already under way finishes in the driver it began with. The release store in Route pairs
 * with the acquire load in Target(), so a thread that sees the new feeder also sees it fully
 * built. The feeder is not owned here and must outlive its route.
 */
#include "dialog/LogTapDriver.h"

namespace selkin {

PortHandle LogTapDriver::OpenPort(const char* portName, bool probe) {
  return Target().OpenPort(portName, probe);
}

bool LogTapDriver::SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) {
  return Target().SaveAndClearTimeouts(port, saved, savedOk);
}

int LogTapDriver::SetLineRate(PortHandle port, std::uint32_t rate) {
  return Target().SetLineRate(port, rate);
}

bool LogTapDriver::WriteByte(PortHandle port, std::uint8_t byte) {
  return Target().WriteByte(port, byte);
}

bool LogTapDriver::WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) {
  return Target().WriteBytes(port, bytes, count);
}

bool LogTapDriver::BytesWaiting(PortHandle port, std::uint32_t& count) {
  return Target().BytesWaiting(port, count);
}

bool LogTapDriver::ReadByte(PortHandle port, std::uint8_t& byte) {
  return Target().ReadByte(port, byte);
}

void LogTapDriver::RestoreTimeouts(PortHandle port, const CommTimeouts& saved) {
  Target().RestoreTimeouts(port, saved);
}

void LogTapDriver::ClosePort(PortHandle port) {
  Target().ClosePort(port);
}

bool LogTapDriver::QueryLineSettings(PortHandle port) {
  return Target().QueryLineSettings(port);
}

bool LogTapDriver::TryLineRate(PortHandle port, std::uint32_t rate) {
  return Target().TryLineRate(port, rate);
}

bool LogTapDriver::IsRealSerialPort(PortHandle port) {
  return Target().IsRealSerialPort(port);
}

// Answers from the driver routed to at the time of this call, which is the one that did the open
// only if the route has not changed since.
PortOpenFailure LogTapDriver::LastOpenFailure() const {
  return Target().LastOpenFailure();
}

void LogTapDriver::WaitReadable(PortHandle port, std::chrono::milliseconds maxWait,
                                const WakeSignal& wake, std::uint32_t bytesWanted) {
  Target().WaitReadable(port, maxWait, wake, bytesWanted);
}

}  // namespace selkin
