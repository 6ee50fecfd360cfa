#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "serial/PortResolver.h"
#include "serial/SerialDriver.h"

namespace selkin {

// The port operations on a POSIX terminal device (termios). The handle is the
// file descriptor. Its only state is how many received bytes the port being
// read is known to hold (see BytesWaiting); probe handles are never read, so
// one instance may serve the worker and discovery at once.
//
// WriteByte returns once the kernel has queued the byte; it does not wait for
// the line. TransmitPacer, which PlatformSerialDriver puts in front of it, gives
// written bytes their time on the wire.
//
// Timeouts: a terminal has no Win32-style timeouts, only VMIN (a byte count)
// and VTIME (tenths of a second). They are carried in CommTimeouts as
//   ReadIntervalTimeout        = VTIME x 100 ms (the inter-byte timer VTIME is)
//   ReadTotalTimeoutMultiplier = VMIN, the byte count itself
//   the other three            = 0
// so a save followed by a restore puts back exactly what the port had.
// Cleared timeouts are VMIN 0 and VTIME 0. The port is opened non-blocking, so
// VMIN/VTIME never make a call wait; they are kept only to be handed back.
class PosixSerialDriver final : public SerialDriver {
 public:
  // How long WriteByte waits for a port that takes nothing before it fails.
  static constexpr std::chrono::milliseconds kDefaultWriteStallLimit{5000};

  explicit PosixSerialDriver(PortResolver resolver = DefaultPortDevice,
                             std::chrono::milliseconds writeStallLimit = kDefaultWriteStallLimit);

  PortHandle OpenPort(const char* portName, bool probe) override;
  bool SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) override;
  int SetLineRate(PortHandle port, std::uint32_t rate) override;
  bool WriteByte(PortHandle port, std::uint8_t byte) override;
  bool BytesWaiting(PortHandle port, std::uint32_t& count) override;
  bool ReadByte(PortHandle port, std::uint8_t& byte) override;
  void RestoreTimeouts(PortHandle port, const CommTimeouts& saved) override;
  void ClosePort(PortHandle port) override;
  bool QueryLineSettings(PortHandle port) override;
  bool TryLineRate(PortHandle port, std::uint32_t rate) override;
  PortOpenFailure LastOpenFailure() const override { return lastOpenFailure_.load(); }
  // Once the port is readable and more than one byte is wanted, sleeps on
  // `wake` alone through the time the rest of them needs on the line (at most
  // `maxWait` more), so a reply is read in one run rather than byte by byte.
  void WaitReadable(PortHandle port, std::chrono::milliseconds maxWait, const WakeSignal& wake,
                    std::uint32_t bytesWanted = 1) override;

 private:
  void ForgetCount(int fd);
  PortHandle Fail(PortOpenFailure why);

  PortResolver resolver_;
  std::chrono::milliseconds writeStallLimit_;
  // Bytes of port `countedPort_` that FIONREAD reported and that have not been
  // read since. Written by the thread that reads the port; atomic because
  // ClosePort of a probe handle, on another thread, looks at countedPort_.
  std::atomic<int> countedPort_{-1};
  std::atomic<std::uint32_t> countedBytes_{0};
  std::atomic<PortOpenFailure> lastOpenFailure_{PortOpenFailure::kNone};
};

}  // namespace selkin
