#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>

#include "serial/ForwardingSerialDriver.h"
#include "updatelog/TraceLine.h"

namespace selkin {

// Passes every port operation on to another driver and writes one line per byte
// sent or received (and per open, rate change and close) to `out`, each with the
// time since the tracer was made; the lines are the ones an update's log keeps
// (updatelog/TraceLine makes both). The engine knows nothing of it: it only
// sees a SerialDriver.
class TracingSerialDriver final : public ForwardingSerialDriver {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // How an open's line names the port the engine asks for by its COM name:
  // the device it leads to in this run (PortNaming's TraceNamer). Without one
  // the name is shown as it was asked for.
  using PortNamer = std::function<std::string(const char* portName)>;

  TracingSerialDriver(SerialDriver& inner, std::ostream& out,
                      Clock clock = &std::chrono::steady_clock::now, PortNamer namer = {});

  PortHandle OpenPort(const char* portName, bool probe) override;
  bool SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) override;
  int SetLineRate(PortHandle port, std::uint32_t rate) override;
  bool WriteByte(PortHandle port, std::uint8_t byte) override;
  bool WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) override;
  bool ReadByte(PortHandle port, std::uint8_t& byte) override;
  void RestoreTimeouts(PortHandle port, const CommTimeouts& saved) override;
  void ClosePort(PortHandle port) override;

  // A line of the run's own between the byte lines, stamped like them.
  void Note(const std::string& text);

 private:
  TraceLine Stamped() const { return TraceLine(clock_() - start_); }
  void Write(TraceLine& line);

  std::ostream& out_;
  Clock clock_;
  PortNamer namer_;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;  // probes run on the main thread, the update on the worker
};

}  // namespace selkin
