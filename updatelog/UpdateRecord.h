#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/FailureDetail.h"
#include "engine/ResultCodes.h"
#include "serial/PortInfo.h"

namespace selkin {

// The port of an update as its log tells it.
struct LogPort {
  std::string label;         // as the user knows it: "COM5", "/dev/ttyUSB0"
  std::string device;        // the device it stands for; empty when unknown
  std::string adapter;       // the adapter's product name (Windows: the friendly name)
  std::string manufacturer;  // USB adapters only
  std::string driver;        // e.g. "ftdi_sio"
  std::string usbId;         // VID:PID, e.g. "0403:6001"; empty when unknown
  int latencyTimerMs = -1;   // the adapter's latency timer; -1 where it has none
};

// The port named `label` with what the serial layer found out about its device.
LogPort LogPortFor(std::string label, const PortDeviceInfo& info);

// What a front end knows of an update before it starts.
struct UpdateLogStart {
  std::string toolVersion;  // e.g. "selkin-flash 1.07"
  std::string image;        // the image's identity, e.g. "stand-in data, SHA-256 ..."
  LogPort port;
  // One of a bench of radios: the log's file name carries the port.
  bool bench = false;
  std::string rateAsked;  // "Auto" or a rate name
};

// One phase of an update, as the front end saw it begin.
struct PhaseSpan {
  std::int16_t phase = 0;                        // PHASE_PREPARE, PHASE_TRANSFER, PHASE_VERIFY
  std::chrono::steady_clock::duration start{};   // since the update's start
  std::chrono::steady_clock::duration length{};  // until the next phase or the end
  friend bool operator==(const PhaseSpan&, const PhaseSpan&) = default;
};

// Everything an update's log says; FormatUpdateLog turns it into the text.
struct UpdateRecord {
  UpdateLogStart header;
  // uname and os-release, or the Windows version; filled in by the writer when
  // left empty, off the worker's thread.
  std::string system;
  std::optional<std::uint32_t> rateUsed;  // the line rate the update ran at, once set
  std::chrono::system_clock::time_point started{};
  std::chrono::steady_clock::duration elapsed{};
  std::vector<PhaseSpan> phases;
  int result = ERR_COMM;
  FailureDetail detail;            // where it failed, when the engine told
  std::vector<std::string> notes;  // lines of the front end's own
  // After a failure: the trace's last lines before the end, oldest first, and
  // how many it had in all.
  std::vector<std::string> trace;
  std::uint64_t traceLines = 0;
};

}  // namespace selkin
