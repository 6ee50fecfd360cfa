#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "serial/PortResolver.h"
#include "serial/PortUsers.h"
#include "serial/SerialDriver.h"

namespace selkin {

// The port operations on a POSIX terminal device (termios). The handle is the
// file descriptor.
//
// Reads come in runs: BytesWaiting takes everything the kernel has counted
// into a small buffer in one read, and ReadByte serves the engine's byte reads
// from it. The count reported is the buffered bytes plus those the kernel held
// beyond the buffer. The buffer belongs to the one port being read and is
// forgotten when that port is closed; probe handles are never read, so one
// instance may serve the worker and discovery at once.
//
// WriteByte and WriteBytes return once the kernel has queued the bytes; they
// do not wait for the line. TransmitPacer, which PlatformSerialDriver puts in
// front of this driver, gives written bytes their time on the wire and hands
// them over in runs.
//
// Timeouts: a terminal has no Win32-style timeouts, only VMIN (a byte count)
// and VTIME (tenths of a second). They are carried in CommTimeouts as
//   ReadIntervalTimeout        = VTIME x 100 ms (the inter-byte timer VTIME is)
//   ReadTotalTimeoutMultiplier = VMIN, the byte count itself
//   the other three            = 0
// so a save followed by a restore puts back exactly what the port had.
// Cleared timeouts are VMIN 0 and VTIME 0. The port is opened non-blocking, so
// VMIN/VTIME never make a call wait; they are kept only to be handed back.
//
// What an open finds of the device is noted and given back at ClosePort,
// before the descriptor is closed (exactly once): for a look every terminal
// setting and the modem line it raised, and for every open the serial flags
// and sysfs attributes it changed (PortTuning). An update's line settings
// stay. A port that a live UUCP lock file names is busy; flock and TIOCEXCL
// keep other programs out while this one holds a port.
class PosixSerialDriver final : public SerialDriver {
 public:
  // How long WriteByte waits for a port that takes nothing before it fails.
  static constexpr std::chrono::milliseconds kDefaultWriteStallLimit{5000};

  explicit PosixSerialDriver(PortResolver resolver = DefaultPortDevice,
                             std::chrono::milliseconds writeStallLimit = kDefaultWriteStallLimit,
                             SystemPlaces places = {});
  ~PosixSerialDriver() override;

  PortHandle OpenPort(const char* portName, bool probe) override;
  // Also lowers an 8250's receive FIFO trigger to 1 where this user may.
  void UseForUpdate(PortHandle port) override;
  bool TuneAsForUpdate(PortHandle port) override;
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
  // Real unless the descriptor is the slave side of a pseudo-terminal (see
  // TerminalKind), however it was reached: a link, /dev/tty, /proc/self/fd/N.
  bool IsRealSerialPort(PortHandle port) override;
  PortOpenFailure LastOpenFailure() const override { return lastOpenFailure_.load(); }
  PortHolder LastOpenHolder() const override;
  // A descriptor the kernel hung up (an adapter pulled out, a pseudo-terminal
  // whose master closed, a carrier lost) or a call that failed with EIO,
  // ENODEV or ENXIO.
  bool PortWentAway(PortHandle port) override;
  std::vector<PortReservation> ReservationsOf(const std::vector<std::string>& portNames) override;
  // Whether the last ClosePort found everything given back that it had to
  // (false also where the device had gone); for tests.
  bool LastCloseGaveBackAll() const { return lastCloseGaveBack_.load(); }
  // Once the port is readable and more than one byte is wanted, sleeps on
  // `wake` alone through the time the rest of them needs on the line (at most
  // a second), so a reply is read in one run rather than byte by byte. While a
  // reply streams in (bytes were taken less than a byte time ago, at the rate
  // SetLineRate set), it sleeps through the wanted bytes' time at once.
  void WaitReadable(PortHandle port, std::chrono::milliseconds maxWait, const WakeSignal& wake,
                    std::uint32_t bytesWanted = 1) override;

 private:
  // Room for the longest reply of the stand-in image (134 bytes) many times
  // over; a longer run is taken in several reads.
  static constexpr std::size_t kReadBufferBytes = 1024;

  std::size_t Buffered() const { return bufferEnd_ - bufferStart_; }
  // Reads up to `counted` bytes, all the kernel reported, into the buffer.
  bool FillBuffer(int fd, std::uint32_t counted);
  void ForgetPort(int fd);
  PortHandle Fail(PortOpenFailure why, PortHolder holder = {});
  // Notes that a call on `fd` failed with `error`, for PortWentAway.
  void NoteFailure(int fd, int error);

  struct Kept;  // what an open port had, to be given back at close
  std::shared_ptr<Kept> FindKept(int fd);
  // Gives back what the open and the calls since changed: for a look every
  // terminal setting and the RTS line it raised, for an update the tuning
  // alone. True when all of it is back.
  static bool GiveBack(int fd, Kept& kept);

  PortResolver resolver_;
  std::chrono::milliseconds writeStallLimit_;
  SystemPlaces places_;
  // Opens and closes come from the worker and discovery at once.
  std::mutex keptMutex_;
  std::map<int, std::shared_ptr<Kept>> kept_;
  mutable std::mutex holderMutex_;
  PortHolder lastOpenHolder_;
  std::atomic<bool> lastCloseGaveBack_{true};
  std::atomic<int> goneFd_{-1};  // the port whose device a failed call found gone
  // The port whose bytes the buffer holds, -1 for none. Atomic because
  // ClosePort of a probe handle, on another thread, compares it with its own;
  // everything below is touched only by the thread that reads that port.
  std::atomic<int> bufferedPort_{-1};
  std::array<std::uint8_t, kReadBufferBytes> buffer_{};
  std::size_t bufferStart_ = 0;
  std::size_t bufferEnd_ = 0;
  // Bytes the kernel counted that did not fit into the buffer.
  std::uint32_t kernelBeyondBuffer_ = 0;
  // The byte time at the rate SetLineRate last set on port `ratePort_` (-1
  // for none); the same threads as the buffer.
  std::atomic<int> ratePort_{-1};
  std::chrono::nanoseconds rateByteTime_{0};
  // When bytes of that port were last taken from the kernel; forgotten at a
  // write, which starts a new turn.
  std::chrono::steady_clock::time_point lastTakenAt_{};
  std::atomic<PortOpenFailure> lastOpenFailure_{PortOpenFailure::kNone};
};

}  // namespace selkin
