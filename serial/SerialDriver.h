#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "serial/PortState.h"
#include "serial/WakeSignal.h"

namespace selkin {

// An open port as the rest of the program sees it; the driver gives it meaning.
using PortHandle = std::intptr_t;
inline constexpr PortHandle INVALID_HANDLE_VALUE = -1;

// The five read and write timeouts of a port, in milliseconds. An update saves
// them, runs with all five at zero (no call waits on its own) and puts them back.
// Each driver says how they map onto its platform.
struct CommTimeouts {
  std::uint32_t ReadIntervalTimeout = 0;
  std::uint32_t ReadTotalTimeoutMultiplier = 0;
  std::uint32_t ReadTotalTimeoutConstant = 0;
  std::uint32_t WriteTotalTimeoutMultiplier = 0;
  std::uint32_t WriteTotalTimeoutConstant = 0;
  friend bool operator==(const CommTimeouts&, const CommTimeouts&) = default;
};

// Why the last open of a port failed, as far as the platform told. Each driver
// maps its own error codes onto these, so no platform error number has to
// travel through the drivers that decorate it.
enum class PortOpenFailure {
  kNone,             // the last open worked
  kUnknown,          // failed, and the platform said nothing more useful
  kBusy,             // another handle or program holds the port
  kNotPermitted,     // the user may not open the device
  kMissing,          // there is no such device
  kNotSerial,        // it opened, but it is no serial device (a file, /dev/null, a pipe)
  kSettingsRefused,  // a serial device that refused the line settings
};

// The port operations. The engine drives one port through them on its worker
// thread, a byte per call; transmit pacing passes the bytes written on in runs
// (WriteBytes). Discovery opens short-lived probe handles on the UI thread and
// uses only QueryLineSettings and TryLineRate on them. Nothing here retries or
// keeps time; callers do.
//
// Every open is a look unless the engine declares it an update's
// (UseForUpdate): ClosePort then gives back everything the open and the calls
// on it changed of the device (on Linux: the line settings, the serial flags,
// the adapter's latency timer), so that a probe, a listing or a cable check
// leaves the port exactly as it found it. An update's line settings stay
// after it (the update's result), but what the driver set beyond them is
// given back all the same.
class SerialDriver {
 public:
  virtual ~SerialDriver() = default;

  // Opens the port named "COM1".."COM16" exclusively. A probe handle is never
  // read or written. Returns INVALID_HANDLE_VALUE on any failure.
  virtual PortHandle OpenPort(const char* portName, bool probe) = 0;

  // Declares the open `port` (not a probe handle) an update's: the line
  // settings made on it stay in force after ClosePort, and the driver may
  // tune the device for the update (on Linux an 8250's receive FIFO trigger,
  // where this user may set it), which ClosePort gives back. Called by the
  // engine right after its open; a port never declared is a look.
  virtual void UseForUpdate(PortHandle port) { (void)port; }

  // Tunes the open `port` (not a probe handle) as UseForUpdate would (on
  // Linux: an 8250's receive FIFO trigger lowered to 1, where this user may)
  // while it stays a look: ClosePort gives back all of it, the line settings
  // too. The cable check times its turns so, as an update's will run. True
  // when something was changed for it.
  virtual bool TuneAsForUpdate(PortHandle port) {
    (void)port;
    return false;
  }

  // Reads the port's timeouts into `saved` (setting `savedOk` to whether that read
  // worked; on failure nothing is stored and nothing is cleared), then clears all
  // five. Returns true only when both the read and the clear worked.
  virtual bool SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) = 0;

  // Sets rate, 8 data bits, no parity, one stop bit, no flow control, RTS raised.
  // Returns 1 when the port took it, 0 otherwise (also, untouched, for a rate
  // outside g_rateTable).
  virtual int SetLineRate(PortHandle port, std::uint32_t rate) = 0;

  // Returns once the port has taken the byte.
  virtual bool WriteByte(PortHandle port, std::uint8_t byte) = 0;

  // The same for a run of bytes, in order: true once the port has taken them
  // all, false at the first it did not take. The engine writes byte by byte;
  // transmit pacing hands the port runs, which a driver that can pass them on
  // in one system call does by overriding this.
  virtual bool WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!WriteByte(port, bytes[i])) return false;
    }
    return true;
  }

  // Count of received, unread bytes. Never waits.
  virtual bool BytesWaiting(PortHandle port, std::uint32_t& count) = 0;

  // Only called right after BytesWaiting reported at least one byte.
  virtual bool ReadByte(PortHandle port, std::uint8_t& byte) = 0;

  virtual void RestoreTimeouts(PortHandle port, const CommTimeouts& saved) = 0;
  virtual void ClosePort(PortHandle port) = 0;

  // Discovery: true when the port's line settings can be read.
  virtual bool QueryLineSettings(PortHandle port) = 0;
  // Discovery: true when the port takes `rate` with 8N1; sends and receives nothing.
  virtual bool TryLineRate(PortHandle port, std::uint32_t rate) = 0;

  // Whether the open `port` may lead to a radio: true for a serial device,
  // false where a program is at the other end (a pseudo-terminal, the
  // simulated radio in-process). Judged on the open handle, so what is judged
  // is what bytes would go to, whatever name or path it was opened by. A
  // driver that cannot tell counts every port as real.
  virtual bool IsRealSerialPort(PortHandle port) {
    (void)port;
    return true;
  }

  // How the last OpenPort on this driver ended, for telling the user why a port
  // could not be opened; read it once that open has returned (for the engine's
  // open: once the update has ended). A decorator passes the call on.
  virtual PortOpenFailure LastOpenFailure() const { return PortOpenFailure::kUnknown; }
  // Who holds the port when the last OpenPort found it busy, where the system
  // tells (on Linux: the process with it open, or a live UUCP lock file's);
  // nothing known otherwise. Read it as LastOpenFailure.
  virtual PortHolder LastOpenHolder() const { return {}; }

  // Asked after a call on `port` failed: true when the device itself went
  // away (a USB adapter pulled out, the line hung up), as against a call the
  // device refused or a port that stopped taking bytes.
  virtual bool PortWentAway(PortHandle port) {
    (void)port;
    return false;
  }

  // Discovery, before it opens anything: for each of `portNames`, whether the
  // port must be left alone unopened (the kernel's console, a login's
  // terminal, another program's open descriptor, a live UUCP lock file) and
  // who holds it. One look at the system serves all the names. A driver that
  // cannot tell leaves every port free.
  virtual std::vector<PortReservation> ReservationsOf(const std::vector<std::string>& portNames) {
    return std::vector<PortReservation>(portNames.size());
  }

  // Sleeps in the kernel until a byte may be waiting, `wake` is notified, or
  // `maxWait` has passed, whichever comes first. Callers poll BytesWaiting again
  // afterwards, so a spurious return is harmless. `bytesWanted` is how many
  // bytes the caller still expects; a driver may then sleep on once the first
  // has come (or while a reply is still coming in), until about that many may
  // be there. Only `wake` ends that sleep early; `maxWait` bounds the wait for
  // a first byte.
  virtual void WaitReadable(PortHandle port, std::chrono::milliseconds maxWait,
                            const WakeSignal& wake, std::uint32_t bytesWanted = 1) = 0;
};

}  // namespace selkin
