#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "serial/PortResolver.h"
#include "serial/SerialDriver.h"

namespace selkin {

// The port operations on a Windows COM port through the Win32 communications
// API. The handle is the port's Win32 HANDLE.
//
// Every handle is opened for overlapped I/O, so that the worker can sleep
// until a byte arrives, a cancel or a deadline, whichever comes first, and
// never in a call that only the far end can end:
// - WaitReadable keeps one one-byte ReadFile pending and waits on its event
//   and the wake signal together (WaitCommEvent would do on Windows, but under
//   Wine it ends at once without a byte on a pseudo-terminal);
// - ReadByte fetches everything ClearCommError counted in one ReadFile into a
//   small buffer and serves the next reads from it;
// - WriteByte gathers up to about a millisecond of line time's worth of bytes
//   and hands them over in one WriteFile, before any other call on the port;
//   WriteBytes hands its run over at once, in one WriteFile. Both wait for
//   the WriteFile, but not past a stall limit.
// The saved timeouts are the port's own COMMTIMEOUTS. Cleared (all zero), a
// ReadFile lasts until it has every byte it asked for; only bytes counted as
// waiting are ever asked for, and the pending byte's read is bounded by the
// wait around it.
//
// Probe handles are only asked for their settings; one instance may serve the
// worker and discovery at once.
class Win32SerialDriver final : public SerialDriver {
 public:
  // How long WriteByte waits for a port that takes nothing before it fails.
  static constexpr std::chrono::milliseconds kDefaultWriteStallLimit{5000};

  explicit Win32SerialDriver(PortResolver resolver = DefaultPortDevice,
                             std::chrono::milliseconds writeStallLimit = kDefaultWriteStallLimit);
  ~Win32SerialDriver() override;

  PortHandle OpenPort(const char* portName, bool probe) override;
  bool SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) override;
  int SetLineRate(PortHandle port, std::uint32_t rate) override;
  bool WriteByte(PortHandle port, std::uint8_t byte) override;
  bool WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) override;
  bool BytesWaiting(PortHandle port, std::uint32_t& count) override;
  bool ReadByte(PortHandle port, std::uint8_t& byte) override;
  void RestoreTimeouts(PortHandle port, const CommTimeouts& saved) override;
  void ClosePort(PortHandle port) override;
  bool QueryLineSettings(PortHandle port) override;
  bool TryLineRate(PortHandle port, std::uint32_t rate) override;
  // Every COM port that opens may have a radio behind it: Windows has no
  // pseudo-terminal that the simulated radio could be told apart by.
  bool IsRealSerialPort(PortHandle) override { return true; }
  PortOpenFailure LastOpenFailure() const override { return lastOpenFailure_.load(); }
  // A call on the port failed with an error of a device that went away (see
  // IsDeviceGoneError), or the port, asked now, answers with one.
  bool PortWentAway(PortHandle port) override;
  // The errors Windows gives for a port whose device went away: a USB adapter
  // pulled out (ERROR_DEVICE_NOT_CONNECTED, ERROR_BAD_COMMAND, also
  // ERROR_DEV_NOT_EXIST), and, under Wine, a terminal hung up (ERROR_NOT_READY
  // from the comm calls, ERROR_BROKEN_PIPE from a pending read).
  static bool IsDeviceGoneError(unsigned long error);
  // Once a byte is there and more are wanted, sleeps on `wake` alone through
  // the time the rest needs on the line (at most `maxWait` more), so a reply
  // is read in one run rather than byte by byte.
  void WaitReadable(PortHandle port, std::chrono::milliseconds maxWait, const WakeSignal& wake,
                    std::uint32_t bytesWanted = 1) override;

  struct Port;  // what the driver keeps for one open handle

 private:
  std::shared_ptr<Port> Find(PortHandle port) const;
  PortHandle Fail(PortOpenFailure why);
  // Hands gathered bytes to the port; false when the port failed to take them.
  bool Flush(Port& port) const;

  PortResolver resolver_;
  std::chrono::milliseconds writeStallLimit_;
  std::atomic<PortOpenFailure> lastOpenFailure_{PortOpenFailure::kNone};
  mutable std::mutex mutex_;  // guards ports_: opens and closes come from two threads
  std::map<PortHandle, std::shared_ptr<Port>> ports_;
  // Ports closed while a call on them would not end; see ClosePort.
  std::vector<std::shared_ptr<Port>> stuck_;
};

}  // namespace selkin
