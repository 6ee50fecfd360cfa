#include "serial/Win32SerialDriver.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "serial/PortTables.h"
#include "serial/Win32.h"

namespace selkin {

namespace {

// Reads are served from a buffer of this size: the boot protocol's longest
// reply (a 128-byte block and a few bytes of framing) fits in one ReadFile,
// which under Wine costs several round trips to its server and a signal.
constexpr DWORD kReadBufferSize = 256;

// How long a ReadFile of bytes that ClearCommError has already counted, or the
// end of a cancelled call, may take before the port counts as broken. Both end
// at once on a working port.
constexpr DWORD kSettleMs = 1000;

// Each WriteFile costs a round trip to the Wine server under Wine (and a
// system call on Windows): a byte at a time, that alone took a third of a
// core at 115200. Written bytes are therefore gathered, at most about one
// millisecond of line time's worth (none at 9600 and below), and handed over
// together, always before the port is next read, waited on or set.
constexpr DWORD kWriteBatchMax = 16;
// A run handed over in one WriteBytes call (the pacer's, at most a transmit
// FIFO and a byte) goes to the port in one WriteFile.
constexpr DWORD kWriteRunMax = 64;

DWORD WriteBatch(std::uint32_t rate) {
  return std::clamp<DWORD>(rate / 10000, 1, kWriteBatchMax);
}

PortOpenFailure FailureFromError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
      return PortOpenFailure::kMissing;
    // Windows refuses a COM port that another handle holds with "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return PortOpenFailure::kBusy;
    default:
      return PortOpenFailure::kUnknown;
  }
}

void SetEightNoneOne(DCB& dcb) {
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
}

// The line the update needs: 8N1, no flow control either way, RTS raised and
// held, and every byte passed unchanged (no NUL stripping, no error-character
// replacement, no input dropped while DSR is low). DTR stays as the port has it.
void SetUpdateLine(DCB& dcb) {
  SetEightNoneOne(dcb);
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fNull = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
}

bool IsUpdateLine(const DCB& dcb) {
  return dcb.ByteSize == 8 && dcb.Parity == NOPARITY && dcb.StopBits == ONESTOPBIT &&
         !dcb.fOutxCtsFlow && !dcb.fOutxDsrFlow && !dcb.fOutX && !dcb.fInX;
}

bool ReadLine(HANDLE h, DCB& dcb) {
  dcb = DCB{};
  dcb.DCBlength = sizeof dcb;
  return GetCommState(h, &dcb) != FALSE;
}

}  // namespace

struct Win32SerialDriver::Port {
  HANDLE handle = nullptr;
  bool probe = false;
  HANDLE readEvent = nullptr;  // manual reset, for readOverlapped
  HANDLE writeEvent = nullptr;
  OVERLAPPED readOverlapped{};
  OVERLAPPED writeOverlapped{};
  bool readPending = false;   // a one-byte ReadFile into pendingByte is under way
  bool writePending = false;  // only while a write would not end
  bool writeFailed = false;   // a write of gathered bytes failed; the next call says so
  bool broken = false;        // a read failed: the device is gone or stuck
  bool gone = false;          // a call failed with an error of a device that went away
  std::uint8_t pendingByte = 0;
  std::uint8_t out[kWriteRunMax] = {};  // bytes written but not yet handed to the port
  DWORD outCount = 0;
  std::uint8_t buffer[kReadBufferSize] = {};
  DWORD head = 0;  // buffer[head, tail) are received bytes not yet handed out
  DWORD tail = 0;
  DWORD counted = 0;  // cbInQue as the last ClearCommError gave it
  std::uint32_t lineRate = 0;

  DWORD Buffered() const { return tail - head; }
};

namespace {

using Port = Win32SerialDriver::Port;

// Called right after a call on `port` failed, while GetLastError still tells why.
void NoteError(Port& port) {
  if (Win32SerialDriver::IsDeviceGoneError(GetLastError())) port.gone = true;
}

// Waits for an overlapped call on `port` to end, at most `ms`; if it does not,
// cancels it and waits for the cancel. False when it did not end in time or
// failed; `done` then tells whether the OVERLAPPED is free again.
bool Finish(Port& port, OVERLAPPED& overlapped, HANDLE event, DWORD ms, DWORD& transferred,
            bool& done) {
  done = true;
  if (WaitForSingleObject(event, ms) != WAIT_OBJECT_0) {
    CancelIoEx(port.handle, &overlapped);
    if (WaitForSingleObject(event, kSettleMs) != WAIT_OBJECT_0) {
      done = false;
      return false;
    }
    GetOverlappedResult(port.handle, &overlapped, &transferred, FALSE);
    return false;
  }
  return GetOverlappedResult(port.handle, &overlapped, &transferred, FALSE) != FALSE;
}

// Takes in the pending read's byte once that read has ended.
void CollectPendingRead(Port& port) {
  // Read from the record itself: asking the event would cost a call into the
  // system (under Wine, a round trip to its server) on every poll.
  if (!port.readPending || !HasOverlappedIoCompleted(&port.readOverlapped)) return;
  port.readPending = false;
  DWORD got = 0;
  if (GetOverlappedResult(port.handle, &port.readOverlapped, &got, FALSE)) {
    if (got == 1) {
      if (port.head == port.tail) port.head = port.tail = 0;
      port.buffer[port.tail++] = port.pendingByte;
    }
  } else if (GetLastError() != ERROR_OPERATION_ABORTED) {
    // ERROR_BROKEN_PIPE and the like: the far end went away.
    NoteError(port);
    port.broken = true;
  }
}

// Starts the one-byte read that WaitReadable sleeps on. False when the port
// failed; a read that ended at once leaves its byte in the buffer.
bool StartPendingRead(Port& port) {
  port.readOverlapped = OVERLAPPED{};
  port.readOverlapped.hEvent = port.readEvent;
  if (ReadFile(port.handle, &port.pendingByte, 1, nullptr, &port.readOverlapped)) {
    port.readPending = true;  // ended already; its event is set
    CollectPendingRead(port);
    return true;
  }
  if (GetLastError() != ERROR_IO_PENDING) {
    NoteError(port);
    port.broken = true;
    return false;
  }
  port.readPending = true;
  return true;
}

// Ends a pending read for good, before the handle is closed. False when it
// would not end, so that its OVERLAPPED must outlive the port.
bool DropPendingRead(Port& port) {
  if (!port.readPending) return true;
  CancelIoEx(port.handle, &port.readOverlapped);
  if (WaitForSingleObject(port.readEvent, kSettleMs) != WAIT_OBJECT_0) return false;
  port.readPending = false;
  return true;
}

std::chrono::nanoseconds ByteTime(std::uint32_t rate) {
  if (rate == 0) return std::chrono::nanoseconds::zero();
  return std::chrono::nanoseconds(10'000'000'000ull / rate);
}

}  // namespace

Win32SerialDriver::Win32SerialDriver(PortResolver resolver,
                                     std::chrono::milliseconds writeStallLimit)
    : resolver_(std::move(resolver)), writeStallLimit_(writeStallLimit) {}

Win32SerialDriver::~Win32SerialDriver() {
  std::vector<PortHandle> open;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : ports_) open.push_back(entry.first);
  }
  for (PortHandle port : open) ClosePort(port);
}

std::shared_ptr<Port> Win32SerialDriver::Find(PortHandle port) const {
  std::lock_guard lock(mutex_);
  const auto it = ports_.find(port);
  return it == ports_.end() ? nullptr : it->second;
}

PortHandle Win32SerialDriver::Fail(PortOpenFailure why) {
  lastOpenFailure_.store(why);
  return INVALID_HANDLE_VALUE;
}

PortHandle Win32SerialDriver::OpenPort(const char* portName, bool probe) {
  if (!resolver_ || portName == nullptr) return Fail(PortOpenFailure::kMissing);
  const std::string path = resolver_(portName);
  if (path.empty()) return Fail(PortOpenFailure::kMissing);

  // Share mode 0: nobody else may hold the port while this handle does.
  const HANDLE h =
      CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (h == win32::InvalidHandle()) return Fail(FailureFromError(GetLastError()));

  auto port = std::make_shared<Port>();
  port->handle = h;
  port->probe = probe;
  const auto giveUp = [&](PortOpenFailure why) {
    if (port->readEvent != nullptr) CloseHandle(port->readEvent);
    if (port->writeEvent != nullptr) CloseHandle(port->writeEvent);
    CloseHandle(h);
    return Fail(why);
  };

  // Anything that is not a serial port (a file, a pipe, a COM name that leads
  // nowhere) has no line settings.
  DCB dcb;
  if (!ReadLine(h, dcb)) return giveUp(PortOpenFailure::kNotSerial);
  if (!probe) {
    SetUpdateLine(dcb);
    if (!SetCommState(h, &dcb)) return giveUp(PortOpenFailure::kSettingsRefused);
  }
  port->readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  port->writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (port->readEvent == nullptr || port->writeEvent == nullptr) {
    return giveUp(PortOpenFailure::kUnknown);
  }

  const PortHandle handle = reinterpret_cast<PortHandle>(h);
  {
    std::lock_guard lock(mutex_);
    ports_[handle] = std::move(port);
  }
  lastOpenFailure_.store(PortOpenFailure::kNone);
  return handle;
}

bool Win32SerialDriver::SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) {
  savedOk = false;
  const auto p = Find(port);
  COMMTIMEOUTS now{};
  if (!p || !GetCommTimeouts(p->handle, &now)) return false;
  saved.ReadIntervalTimeout = now.ReadIntervalTimeout;
  saved.ReadTotalTimeoutMultiplier = now.ReadTotalTimeoutMultiplier;
  saved.ReadTotalTimeoutConstant = now.ReadTotalTimeoutConstant;
  saved.WriteTotalTimeoutMultiplier = now.WriteTotalTimeoutMultiplier;
  saved.WriteTotalTimeoutConstant = now.WriteTotalTimeoutConstant;
  savedOk = true;
  COMMTIMEOUTS cleared{};
  return SetCommTimeouts(p->handle, &cleared) != FALSE;
}

void Win32SerialDriver::RestoreTimeouts(PortHandle port, const CommTimeouts& saved) {
  const auto p = Find(port);
  if (!p) return;
  Flush(*p);
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = saved.ReadIntervalTimeout;
  t.ReadTotalTimeoutMultiplier = saved.ReadTotalTimeoutMultiplier;
  t.ReadTotalTimeoutConstant = saved.ReadTotalTimeoutConstant;
  t.WriteTotalTimeoutMultiplier = saved.WriteTotalTimeoutMultiplier;
  t.WriteTotalTimeoutConstant = saved.WriteTotalTimeoutConstant;
  SetCommTimeouts(p->handle, &t);
}

int Win32SerialDriver::SetLineRate(PortHandle port, std::uint32_t rate) {
  if (FindRate(rate) < 0) return 0;
  const auto p = Find(port);
  DCB dcb;
  // Bytes written at the old rate leave at the old rate.
  if (!p || !Flush(*p) || !ReadLine(p->handle, dcb)) return 0;
  dcb.BaudRate = rate;
  SetUpdateLine(dcb);
  if (!SetCommState(p->handle, &dcb)) return 0;
  // SetCommState may take less than it was given; only the read-back tells.
  DCB now;
  if (!ReadLine(p->handle, now) || now.BaudRate != rate || !IsUpdateLine(now)) return 0;
  p->lineRate = rate;
  return 1;
}

bool Win32SerialDriver::WriteByte(PortHandle port, std::uint8_t byte) {
  const auto p = Find(port);
  if (!p || p->probe || p->writeFailed) return false;
  p->out[p->outCount++] = byte;
  if (p->outCount < WriteBatch(p->lineRate)) return true;
  return Flush(*p);
}

bool Win32SerialDriver::WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) {
  const auto p = Find(port);
  if (!p || p->probe || p->writeFailed || (bytes == nullptr && count > 0)) return false;
  // The caller chose the run: it goes now, behind anything gathered before it,
  // and none of it waits in the driver for a later call. (Copied first: a
  // write that never ends must not keep reading the caller's memory.)
  for (std::size_t i = 0; i < count; ++i) {
    p->out[p->outCount++] = bytes[i];
    if (p->outCount == kWriteRunMax && !Flush(*p)) return false;
  }
  return Flush(*p);
}

bool Win32SerialDriver::Flush(Port& port) const {
  if (port.outCount == 0) return !port.writeFailed;
  const DWORD count = port.outCount;
  port.outCount = 0;
  port.writeOverlapped = OVERLAPPED{};
  port.writeOverlapped.hEvent = port.writeEvent;
  DWORD written = 0;
  bool ok = WriteFile(port.handle, port.out, count, &written, &port.writeOverlapped) != FALSE;
  if (!ok && GetLastError() != ERROR_IO_PENDING) NoteError(port);
  if (!ok && GetLastError() == ERROR_IO_PENDING) {
    // With cleared timeouts the write lasts until the port has taken the
    // bytes; a port that takes nothing for this long is as good as gone.
    port.writePending = true;
    bool done = true;
    ok = Finish(port, port.writeOverlapped, port.writeEvent,
                static_cast<DWORD>(writeStallLimit_.count()), written, done);
    if (!ok) NoteError(port);
    port.writePending = !done;
    if (!done) port.broken = true;
  }
  if (!ok) port.writeFailed = true;
  return ok;
}

bool Win32SerialDriver::BytesWaiting(PortHandle port, std::uint32_t& count) {
  const auto p = Find(port);
  if (!p || p->probe || p->broken || !Flush(*p)) return false;
  CollectPendingRead(*p);
  if (p->broken) return false;
  // Bytes already fetched are counted without asking the port again: one
  // system call per run of bytes instead of one per byte.
  if (p->Buffered() > 0) {
    count = p->Buffered();
    return true;
  }
  DWORD errors = 0;
  COMSTAT status{};
  // Also clears a line error, so that reading goes on after one. It fails once
  // the device has gone.
  if (!ClearCommError(p->handle, &errors, &status)) {
    NoteError(*p);
    return false;
  }
  p->counted = status.cbInQue;
  count = status.cbInQue;
  return true;
}

bool Win32SerialDriver::ReadByte(PortHandle port, std::uint8_t& byte) {
  const auto p = Find(port);
  if (!p || p->probe || p->broken || !Flush(*p)) return false;
  if (p->Buffered() == 0 && p->readPending) {
    // Bytes are known to be waiting, and the pending read takes the first.
    WaitForSingleObject(p->readEvent, kSettleMs);
    CollectPendingRead(*p);
  }
  if (p->Buffered() == 0) {
    if (p->readPending || p->broken) return false;
    // Everything counted at once; with cleared timeouts this ends as soon as
    // those bytes are in, and never asks for one that has not come.
    const DWORD wanted = std::clamp<DWORD>(p->counted, 1, kReadBufferSize);
    p->counted = 0;
    p->head = p->tail = 0;
    p->readOverlapped = OVERLAPPED{};
    p->readOverlapped.hEvent = p->readEvent;
    DWORD got = 0;
    if (!ReadFile(p->handle, p->buffer, wanted, nullptr, &p->readOverlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
      NoteError(*p);
      p->broken = true;
      return false;
    }
    bool done = true;
    const bool ok = Finish(*p, p->readOverlapped, p->readEvent, kSettleMs, got, done);
    if (!ok) NoteError(*p);
    if (!done) {
      p->readPending = true;  // the OVERLAPPED stays in use; close copes
      p->broken = true;
    }
    if (!ok || got == 0) return false;
    p->tail = got;
  }
  byte = p->buffer[p->head++];
  return true;
}

void Win32SerialDriver::WaitReadable(PortHandle port, std::chrono::milliseconds maxWait,
                                     const WakeSignal& wake, std::uint32_t bytesWanted) {
  const HANDLE wakeEvent = reinterpret_cast<HANDLE>(wake.NativeHandle());
  const auto p = Find(port);
  if (!p || p->probe || p->broken || !Flush(*p)) {
    wake.Wait(maxWait);
    return;
  }
  CollectPendingRead(*p);
  if (p->Buffered() > 0) return;
  if (!p->readPending && (!StartPendingRead(*p) || p->Buffered() > 0)) return;

  const HANDLE events[2] = {p->readEvent, wakeEvent};
  const auto ms = std::clamp<std::chrono::milliseconds::rep>(maxWait.count(), 0, INFINITE - 1);
  const DWORD r = WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(ms));
  if (r != WAIT_OBJECT_0) return;  // woken, or the time is up: the read stays pending
  CollectPendingRead(*p);
  if (bytesWanted <= 1 || p->Buffered() == 0) return;

  // The first byte of a longer reply is here; the rest follows one byte time
  // apart. Sleeping through the time it needs on the line lets it pile up and
  // be fetched in one ReadFile. Only the wake signal ends this sleep early, so
  // a cancel or a deadline still ends it at once.
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(p->handle, &errors, &status)) return;
  const std::uint32_t here = p->Buffered() + status.cbInQue;
  const std::chrono::nanoseconds byteTime = ByteTime(p->lineRate);
  if (here >= bytesWanted || byteTime == std::chrono::nanoseconds::zero()) return;
  // Whole milliseconds, cut down: a wait rounded up would hold the bytes
  // that came meanwhile; the last few are then read as they come.
  const auto rest = std::chrono::floor<std::chrono::milliseconds>(
      std::min<std::chrono::nanoseconds>(byteTime * (bytesWanted - here), maxWait));
  if (rest.count() > 0) wake.Wait(rest);
}

void Win32SerialDriver::ClosePort(PortHandle port) {
  std::shared_ptr<Port> p;
  {
    std::lock_guard lock(mutex_);
    const auto it = ports_.find(port);
    if (it == ports_.end()) return;
    p = std::move(it->second);
    ports_.erase(it);
  }
  Flush(*p);
  const bool readEnded = DropPendingRead(*p);
  CloseHandle(p->handle);  // exactly once: the handle left the table above
  if (!readEnded || p->writePending) {
    // A call that would not end may still write into the record: it is kept
    // for the life of the process rather than freed under it.
    std::lock_guard lock(mutex_);
    stuck_.push_back(std::move(p));
    return;
  }
  CloseHandle(p->readEvent);
  CloseHandle(p->writeEvent);
}

bool Win32SerialDriver::IsDeviceGoneError(unsigned long error) {
  switch (error) {
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_BAD_COMMAND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NOT_READY:
    case ERROR_BROKEN_PIPE:
      return true;
    default:
      return false;
  }
}

bool Win32SerialDriver::PortWentAway(PortHandle port) {
  const auto p = Find(port);
  if (!p) return false;
  if (p->gone) return true;
  // A pending call that the removal aborted (ERROR_OPERATION_ABORTED, which a
  // cancel of this driver's own gives too) says nothing yet; the port, asked
  // now, tells whether its device is still there.
  DWORD errors = 0;
  COMSTAT status{};
  if (ClearCommError(p->handle, &errors, &status)) return false;
  return IsDeviceGoneError(GetLastError());
}

bool Win32SerialDriver::QueryLineSettings(PortHandle port) {
  const auto p = Find(port);
  DCB dcb;
  return p && ReadLine(p->handle, dcb);
}

bool Win32SerialDriver::TryLineRate(PortHandle port, std::uint32_t rate) {
  const auto p = Find(port);
  DCB dcb;
  if (FindRate(rate) < 0 || !p || !ReadLine(p->handle, dcb)) return false;
  // Flow control and everything else stay as read.
  SetEightNoneOne(dcb);
  dcb.BaudRate = rate;
  if (!SetCommState(p->handle, &dcb)) return false;
  DCB now;
  return ReadLine(p->handle, now) && now.BaudRate == rate && now.ByteSize == 8 &&
         now.Parity == NOPARITY && now.StopBits == ONESTOPBIT;
}

}  // namespace selkin
