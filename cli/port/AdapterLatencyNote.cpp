/*
 * Lets an open go through first and then, at most once, reads the adapter's latency timer and
 * hands a hint to the callback.
 */
#include "cli/port/AdapterLatencyNote.h"

#include <utility>

#include "serial/PortInfo.h"

namespace selkin {

AdapterLatencyNote::AdapterLatencyNote(SerialDriver& inner, std::string device, NoteFunction note,
                                       std::string sysfsRoot)
    : ForwardingSerialDriver(inner),
      device_(std::move(device)),
      note_(std::move(note)),
      sysfsRoot_(std::move(sysfsRoot)) {}

PortHandle AdapterLatencyNote::OpenPort(const char* portName, bool probe) {
  const PortHandle port = Inner().OpenPort(portName, probe);
  // Probes and failed opens leave `noted_` unset, so the note is still due at the first real open.
  if (probe || port == INVALID_HANDLE_VALUE || noted_ || device_.empty() || !note_) return port;
  // Set before the timer is read, so a low timer also ends the checks and later opens skip the
  // lookup.
  noted_ = true;
  const int ms = DescribePortDevice(device_, sysfsRoot_).latencyTimerMs;
  if (ms > 1) note_(AdapterLatencyText(ms, LatencyTimerFile(device_, sysfsRoot_)));
  return port;
}

std::string AdapterLatencyText(int ms, const std::string& file) {
  const std::string value = std::to_string(ms);
  std::string text = "Note: the USB serial adapter holds each answer of the radio for up to ";
  text += value;
  text +=
      " ms (its latency timer), so the update takes longer than it needs to. To set the timer "
      "to 1 ms, run as root: echo 1 > ";
  text += file;
  return text;
}

}  // namespace selkin
