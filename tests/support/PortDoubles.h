#pragma once

// Pauses and ports for the dialog's tests, with and without a toolkit.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "NullSerialDriver.h"
#include "engine/Sleeper.h"
#include "serial/SerialDriver.h"

namespace selkin::test {

// Pauses that take no time.
class InstantSleeper final : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds) override {}
};

// Holds the worker in its first pause until the test opens the gate; later
// pauses take no time. Lets a test look at a window whose update is running.
class GateSleeper final : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds) override;
  bool Entered() const;
  void Open();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
};

// A port's highest rate that stands for a port another program holds: it is
// listed, but no open of it succeeds.
inline constexpr std::uint32_t kPortBusy = 0xFFFFFFFF;

// Ports that only discovery uses: each listed port opens for a probe and takes
// the rates up to its limit (0: none). The worker's open always fails, and so
// does every call an update would make.
class ProbeOnlyDriver final : public NullSerialDriver {
 public:
  explicit ProbeOnlyDriver(std::map<std::string, std::uint32_t> highestRate);

  PortHandle OpenPort(const char* portName, bool probe) override;
  void ClosePort(PortHandle port) override;
  bool QueryLineSettings(PortHandle port) override;
  bool TryLineRate(PortHandle port, std::uint32_t rate) override;
  bool IsRealSerialPort(PortHandle) override { return realPorts; }

  // Changes what a port takes from now on (0: none).
  void SetHighestRate(const std::string& port, std::uint32_t rate) { highestRate_[port] = rate; }

  int openHandles = 0;
  int probeOpens = 0;               // every probe's open, whether it worked or not
  bool realPorts = false;           // serial devices, rather than a program at the other end
  std::atomic<int> workerOpens{0};  // the worker's attempts, from its thread

 private:
  std::map<std::string, std::uint32_t> highestRate_;
  std::vector<std::string> handles_;
};

}  // namespace selkin::test
