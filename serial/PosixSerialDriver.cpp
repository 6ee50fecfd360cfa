#include "serial/PosixSerialDriver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "serial/PortTables.h"
#include "serial/PortTuning_linux.h"
#include "serial/SleepLead.h"
#include "serial/TerminalKind.h"

// Signals: every handle is a terminal (checked with isatty at open). A terminal
// whose other end went away (pseudo-terminal master closed, USB adapter pulled)
// is hung up: writes fail with EIO and poll reports POLLHUP; only pipes and
// sockets raise SIGPIPE, so no path here can. The port is opened with O_NOCTTY,
// so it never becomes the controlling terminal and its hang-up sends no SIGHUP.

namespace selkin {

namespace {

// A handle is a descriptor; any other value is refused before a system call.
int ToFd(PortHandle port) {
  return (port >= 0 && port <= INT_MAX) ? static_cast<int>(port) : -1;
}

bool SpeedForRate(std::uint32_t rate, speed_t& speed) {
  if (FindRate(rate) < 0) return false;
  switch (rate) {
    case 115200:
      speed = B115200;
      return true;
    case 57600:
      speed = B57600;
      return true;
    case 38400:
      speed = B38400;
      return true;
    case 19200:
      speed = B19200;
      return true;
    case 9600:
      speed = B9600;
      return true;
    case 4800:
      speed = B4800;
      return true;
    case 2400:
      speed = B2400;
      return true;
    default:
      return false;
  }
}

void SetEightNoneOne(termios& t) {
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  t.c_cflag |= CS8;
}

bool IsEightNoneOne(const termios& t) {
  return (t.c_cflag & (CSIZE | PARENB | CSTOPB)) == CS8;
}

// Every byte passes unchanged both ways: no echo, no line editing, no signals,
// no CR/LF translation, no XON/XOFF, no hardware handshake. Unlike cfmakeraw
// this leaves VMIN and VTIME alone: they belong to the saved timeouts.
void MakeRawLine(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  SetEightNoneOne(t);
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
}

bool IsRawLine(const termios& t) {
  return IsEightNoneOne(t) && (t.c_cflag & CRTSCTS) == 0 &&
         (t.c_iflag & (IXON | IXOFF | IXANY)) == 0;
}

bool HasSpeed(const termios& t, speed_t speed) {
  return cfgetospeed(&t) == speed && cfgetispeed(&t) == speed;
}

bool SetSpeed(termios& t, speed_t speed) {
  return cfsetispeed(&t, speed) == 0 && cfsetospeed(&t, speed) == 0;
}

// A pseudo-terminal has no modem lines; that is not an error.
bool RaiseRts(int fd) {
  int bits = TIOCM_RTS;
  if (ioctl(fd, TIOCMBIS, &bits) == 0) return true;
  return errno == ENOTTY || errno == EINVAL;
}

bool PrepareRawLine(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  MakeRawLine(t);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

// The kernel keeps a terminal's exclusive flag for as long as the terminal
// lives; a pseudo-terminal slave lives while its master is open. Left set, it
// would refuse this program's own next open when it does not run as root.
void CloseExclusive(int fd) {
  [[maybe_unused]] int ignored = ioctl(fd, TIOCNXCL);
  close(fd);
}

bool SameTerminalSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The errors of a device that went away, as against one that refused a call.
bool IsGoneError(int error) {
  return error == EIO || error == ENODEV || error == ENXIO;
}

// Why opening `path` failed with `error`.
PortOpenFailure OpenFailureFromErrno(int error, const std::string& path) {
  switch (error) {
    case EBUSY:
    case EWOULDBLOCK:
      return PortOpenFailure::kBusy;
    case EACCES:
    case EPERM: {
      // A file or folder the user may not write is still no serial device, and
      // the advice for a device they may not open would send them astray.
      struct stat info {};
      return stat(path.c_str(), &info) == 0 && !S_ISCHR(info.st_mode)
                 ? PortOpenFailure::kNotSerial
                 : PortOpenFailure::kNotPermitted;
    }
    case ENOENT:
    case ENODEV:
    case ENXIO:  // also /dev/tty for a process without a controlling terminal
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return PortOpenFailure::kMissing;
    case ENOTTY:
    case EISDIR:
      return PortOpenFailure::kNotSerial;
    default:
      return PortOpenFailure::kUnknown;
  }
}

int PollMilliseconds(std::chrono::steady_clock::duration d) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
  return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, INT_MAX));
}

std::chrono::nanoseconds ByteTime(std::uint32_t rate) {
  return std::chrono::nanoseconds(10'000'000'000ull / rate);
}

// One byte's time on the line (start, 8 data, stop bits) at the rate the port
// receives at now; zero when that rate is none of the table's.
std::chrono::nanoseconds ReceiveByteTime(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return std::chrono::nanoseconds::zero();
  const speed_t in = cfgetispeed(&t);
  for (const RateEntry& row : g_rateTable) {
    speed_t speed;
    if (SpeedForRate(row.rate, speed) && speed == in) return ByteTime(row.rate);
  }
  return std::chrono::nanoseconds::zero();
}

// The longest sleep through the rest of a reply. The wake signal ends it at
// once for a cancel or a deadline; the bound only keeps a port that hung up
// meanwhile from going unnoticed for long. (What arrives during the sleep waits
// in the terminal's buffers; a reply of the longest kind fills a small part.)
constexpr std::chrono::seconds kLongestRestSleep{1};

// Per thread, as the lateness of a sleep is the sleeping thread's own.
thread_local SleepLead restSleepLead;

// Sleeps for about `d` (asked to end early by the lead the last sleeps
// showed, see SleepLead, but by no more than half of it, so that a sleep of a
// byte time at a high rate still sleeps) unless `wake` is notified first.
void SleepOnWake(std::chrono::nanoseconds d, const WakeSignal& wake) {
  using Clock = std::chrono::steady_clock;
  const std::chrono::nanoseconds asked = d - std::min(restSleepLead.Lead(), d / 2);
  if (asked <= std::chrono::nanoseconds::zero()) return;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(asked.count() / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(asked.count() % 1'000'000'000);
  pollfd wakeOnly{static_cast<int>(wake.NativeHandle()), POLLIN, 0};
  const Clock::time_point start = Clock::now();
  if (ppoll(&wakeOnly, 1, &ts, nullptr) == 0) restSleepLead.Observe(Clock::now() - start - asked);
}

}  // namespace

// What an open found of the port, given back at its close.
struct PosixSerialDriver::Kept {
  termios line{};  // every terminal setting as the open found it
  bool probe = false;
  bool update = false;     // UseForUpdate: the line settings stay
  bool raisedRts = false;  // RTS was down and the open raised it
  PortTuning tuning;
};

PosixSerialDriver::PosixSerialDriver(PortResolver resolver,
                                     std::chrono::milliseconds writeStallLimit, SystemPlaces places)
    : resolver_(std::move(resolver)),
      writeStallLimit_(writeStallLimit),
      places_(std::move(places)) {}

PosixSerialDriver::~PosixSerialDriver() = default;

std::shared_ptr<PosixSerialDriver::Kept> PosixSerialDriver::FindKept(int fd) {
  std::lock_guard lock(keptMutex_);
  const auto it = kept_.find(fd);
  return it == kept_.end() ? nullptr : it->second;
}

PortHandle PosixSerialDriver::OpenPort(const char* portName, bool probe) {
  if (!resolver_ || portName == nullptr) return Fail(PortOpenFailure::kUnknown);
  const std::string path = resolver_(portName);
  if (path.empty()) return Fail(PortOpenFailure::kUnknown);
  // A terminal program that keeps to the UUCP convention holds the port by its
  // lock file alone; the port is busy while that program lives.
  if (std::optional<PortHolder> locker = LiveLockHolder(path, places_)) {
    return Fail(PortOpenFailure::kBusy, *locker);
  }

  int fd;
  do {
    fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail(OpenFailureFromErrno(errno, path));

  // A file, /dev/null or a pipe opens like a port but has no line to set. The
  // master side of a pseudo-terminal (/dev/ptmx makes a new one) is a terminal,
  // but only a program that opened its slave could ever answer on it.
  if (!isatty(fd) || TerminalKindOf(fd) == TerminalKind::kPseudoTerminalMaster) {
    close(fd);
    return Fail(PortOpenFailure::kNotSerial);
  }
  // TIOCEXCL refuses later opens by other users but not by root; the lock
  // refuses every other open file, this process's own included.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
    const int error = errno;
    close(fd);
    const PortOpenFailure why = OpenFailureFromErrno(error, path);
    return Fail(why, why == PortOpenFailure::kBusy
                         ? OpenHolder(path, places_).value_or(PortHolder{})
                         : PortHolder{});
  }
  auto kept = std::make_shared<Kept>();
  kept->probe = probe;
  if (tcgetattr(fd, &kept->line) != 0) {
    CloseExclusive(fd);
    return Fail(PortOpenFailure::kNotSerial);
  }
  kept->tuning = PortTuning::Note(fd, path, places_.sysRoot);
  if (!probe) {
    // A probe reads nothing, so only a port that is read is made quick.
    kept->tuning.RequestLowLatency(fd);
    int lines = 0;
    const bool rtsWasUp = ioctl(fd, TIOCMGET, &lines) != 0 || (lines & TIOCM_RTS) != 0;
    const bool ready = PrepareRawLine(fd) && RaiseRts(fd);
    kept->raisedRts = !rtsWasUp;
    if (!ready) {
      GiveBack(fd, *kept);
      CloseExclusive(fd);
      return Fail(PortOpenFailure::kSettingsRefused);
    }
  }
  {
    std::lock_guard lock(keptMutex_);
    kept_[fd] = std::move(kept);
  }
  lastOpenFailure_.store(PortOpenFailure::kNone);
  return fd;
}

void PosixSerialDriver::UseForUpdate(PortHandle port) {
  const int fd = ToFd(port);
  const std::shared_ptr<Kept> kept = fd < 0 ? nullptr : FindKept(fd);
  if (!kept || kept->probe) return;
  kept->update = true;
  kept->tuning.LowerReceiveTrigger();
}

bool PosixSerialDriver::TuneAsForUpdate(PortHandle port) {
  const int fd = ToFd(port);
  const std::shared_ptr<Kept> kept = fd < 0 ? nullptr : FindKept(fd);
  if (!kept || kept->probe) return false;
  return kept->tuning.LowerReceiveTrigger() && kept->tuning.ReceiveTriggerLowered();
}

bool PosixSerialDriver::GiveBack(int fd, Kept& kept) {
  bool allBack = true;
  if (!kept.update) {
    // A look's own bytes still queued go nowhere: the line they were meant
    // for is about to go back to what it was.
    if (!kept.probe && tcflush(fd, TCOFLUSH) != 0) allBack = false;
    termios now{};
    if (tcsetattr(fd, TCSANOW, &kept.line) != 0 || tcgetattr(fd, &now) != 0 ||
        !SameTerminalSettings(now, kept.line)) {
      allBack = false;
    }
    int rts = TIOCM_RTS;
    if (kept.raisedRts && ioctl(fd, TIOCMBIC, &rts) != 0 && errno != ENOTTY && errno != EINVAL) {
      allBack = false;
    }
  }
  if (!kept.tuning.GiveBack(fd)) allBack = false;
  return allBack;
}

PortHolder PosixSerialDriver::LastOpenHolder() const {
  std::lock_guard lock(holderMutex_);
  return lastOpenHolder_;
}

void PosixSerialDriver::NoteFailure(int fd, int error) {
  if (IsGoneError(error)) goneFd_.store(fd);
}

bool PosixSerialDriver::PortWentAway(PortHandle port) {
  const int fd = ToFd(port);
  if (fd < 0) return false;
  if (goneFd_.load() == fd) return true;
  // A hung-up terminal says so to every poll, readable or not.
  pollfd p{fd, POLLIN | POLLOUT, 0};
  int r;
  do {
    r = poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

std::vector<PortReservation> PosixSerialDriver::ReservationsOf(
    const std::vector<std::string>& portNames) {
  std::vector<std::string> devices;
  bool anyDevice = false;
  for (const std::string& name : portNames) {
    devices.push_back(resolver_ ? resolver_(name.c_str()) : std::string());
    struct stat info {};
    if (!devices.back().empty() && stat(devices.back().c_str(), &info) == 0) anyDevice = true;
  }
  std::vector<PortReservation> reservations(portNames.size());
  // One look at every process, and only when there is a device to look for.
  if (!anyDevice) return reservations;
  const PortUsers users(places_);
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (!devices[i].empty()) reservations[i] = users.Of(devices[i]);
  }
  return reservations;
}

bool PosixSerialDriver::IsRealSerialPort(PortHandle port) {
  const int fd = ToFd(port);
  return fd < 0 || TerminalKindOf(fd) != TerminalKind::kPseudoTerminalSlave;
}

PortHandle PosixSerialDriver::Fail(PortOpenFailure why, PortHolder holder) {
  {
    std::lock_guard lock(holderMutex_);
    lastOpenHolder_ = std::move(holder);
  }
  lastOpenFailure_.store(why);
  return INVALID_HANDLE_VALUE;
}

bool PosixSerialDriver::SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) {
  savedOk = false;
  const int fd = ToFd(port);
  termios t{};
  if (fd < 0 || tcgetattr(fd, &t) != 0) return false;
  saved = CommTimeouts{};
  saved.ReadIntervalTimeout = static_cast<std::uint32_t>(t.c_cc[VTIME]) * 100;
  saved.ReadTotalTimeoutMultiplier = t.c_cc[VMIN];
  savedOk = true;

  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

void PosixSerialDriver::RestoreTimeouts(PortHandle port, const CommTimeouts& saved) {
  const int fd = ToFd(port);
  termios t{};
  if (fd < 0 || tcgetattr(fd, &t) != 0) return;
  // Exact for what SaveAndClearTimeouts stored; other values round up to
  // whole tenths of a second and are capped at what a cc_t holds.
  const std::uint64_t tenths = (std::uint64_t{saved.ReadIntervalTimeout} + 99) / 100;
  t.c_cc[VTIME] = static_cast<cc_t>(std::min<std::uint64_t>(tenths, 255));
  t.c_cc[VMIN] = static_cast<cc_t>(std::min<std::uint32_t>(saved.ReadTotalTimeoutMultiplier, 255));
  [[maybe_unused]] int ignored = tcsetattr(fd, TCSANOW, &t);
}

int PosixSerialDriver::SetLineRate(PortHandle port, std::uint32_t rate) {
  speed_t speed;
  if (!SpeedForRate(rate, speed)) return 0;
  const int fd = ToFd(port);
  termios t{};
  if (fd < 0 || tcgetattr(fd, &t) != 0) return 0;
  MakeRawLine(t);
  if (!SetSpeed(t, speed)) return 0;
  // TCSADRAIN: bytes already queued still leave at the rate they were written at.
  if (tcsetattr(fd, TCSADRAIN, &t) != 0) return 0;
  // tcsetattr succeeds when any part was taken; only the read-back tells.
  termios now{};
  if (tcgetattr(fd, &now) != 0) return 0;
  if (!HasSpeed(now, speed) || !IsRawLine(now)) return 0;
  // Kept for WaitReadable, which would otherwise ask the port on every wait.
  rateByteTime_ = ByteTime(rate);
  lastTakenAt_ = {};
  ratePort_.store(fd, std::memory_order_relaxed);
  return 1;
}

bool PosixSerialDriver::WriteByte(PortHandle port, std::uint8_t byte) {
  return WriteBytes(port, &byte, 1);
}

bool PosixSerialDriver::WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) {
  const int fd = ToFd(port);
  if (fd < 0 || (bytes == nullptr && count > 0)) return false;
  const auto giveUp = std::chrono::steady_clock::now() + writeStallLimit_;
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      NoteFailure(fd, errno);
      return false;
    }
    // Output queue full: sleep until the port takes bytes again, but not forever.
    const auto left = giveUp - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    pollfd p{fd, POLLOUT, 0};
    const int r = poll(&p, 1, PollMilliseconds(left));
    if (r < 0 && errno != EINTR) return false;
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      NoteFailure(fd, EIO);  // hung up while the queue was full
      return false;
    }
  }
  // A write starts a new turn: what streamed in before it has ended, and the
  // next wait is for the answer, which must be watched for.
  if (ratePort_.load(std::memory_order_relaxed) == fd) lastTakenAt_ = {};
  // The bytes are queued, not yet sent: TransmitPacer, in front of this driver
  // on every path that updates a radio, gives them their time on the line.
  return true;
}

bool PosixSerialDriver::BytesWaiting(PortHandle port, std::uint32_t& count) {
  const int fd = ToFd(port);
  if (fd < 0) return false;
  // The engine asks before every byte it reads. While bytes taken in one run
  // are still unread, the answer needs no system call.
  if (bufferedPort_.load(std::memory_order_relaxed) == fd && Buffered() > 0) {
    count = static_cast<std::uint32_t>(Buffered()) + kernelBeyondBuffer_;
    return true;
  }
  int waiting = 0;
  if (ioctl(fd, FIONREAD, &waiting) != 0) {
    NoteFailure(fd, errno);
    return false;
  }
  if (waiting < 0) return false;
  if (waiting == 0) {
#ifndef __linux__
    // A byte that is waiting can be read whatever the line's state, so the
    // hang-up is looked for only when nothing is; the engine is then waiting
    // for a byte that cannot come. (Linux needs no look: a hung-up terminal,
    // a pseudo-terminal whose master closed or an adapter pulled out, fails
    // FIONREAD itself.)
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
      r = poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
#endif
    count = 0;
    return true;
  }
  // Everything counted is taken in one read (as much of it as the buffer
  // holds). The buffer serves one port at a time; while another port's bytes
  // are in it, this one is read byte by byte.
  const int holder = bufferedPort_.load(std::memory_order_relaxed);
  if (holder == fd || holder < 0 || Buffered() == 0) {
    if (!FillBuffer(fd, static_cast<std::uint32_t>(waiting))) return false;
  }
  count = static_cast<std::uint32_t>(waiting);
  return true;
}

bool PosixSerialDriver::FillBuffer(int fd, std::uint32_t counted) {
  const std::size_t want = std::min<std::size_t>(counted, buffer_.size());
  ssize_t n;
  do {
    n = read(fd, buffer_.data(), want);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
    NoteFailure(fd, errno);
    return false;
  }
  const std::size_t got = n > 0 ? static_cast<std::size_t>(n) : 0;
  bufferStart_ = 0;
  bufferEnd_ = got;
  kernelBeyondBuffer_ = counted > got ? counted - static_cast<std::uint32_t>(got) : 0;
  bufferedPort_.store(got > 0 ? fd : -1, std::memory_order_relaxed);
  if (got > 0 && ratePort_.load(std::memory_order_relaxed) == fd) {
    lastTakenAt_ = std::chrono::steady_clock::now();
  }
  return true;
}

bool PosixSerialDriver::ReadByte(PortHandle port, std::uint8_t& byte) {
  const int fd = ToFd(port);
  if (fd < 0) return false;
  if (bufferedPort_.load(std::memory_order_relaxed) == fd && Buffered() > 0) {
    byte = buffer_[bufferStart_++];
    return true;
  }
  for (;;) {
    const ssize_t n = read(fd, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) NoteFailure(fd, errno);
    return false;
  }
}

void PosixSerialDriver::ClosePort(PortHandle port) {
  const int fd = ToFd(port);
  if (fd < 0) return;
  // The bytes taken from it and its rate die with it; the next port opened may
  // get the same descriptor number.
  ForgetPort(fd);
  std::shared_ptr<Kept> kept;
  {
    std::lock_guard lock(keptMutex_);
    const auto it = kept_.find(fd);
    if (it != kept_.end()) {
      kept = std::move(it->second);
      kept_.erase(it);
    }
  }
  // Given back while the port is still this program's alone.
  lastCloseGaveBack_.store(kept ? GiveBack(fd, *kept) : true);
  int gone = fd;
  goneFd_.compare_exchange_strong(gone, -1);
  CloseExclusive(fd);  // closing also releases the lock
}

void PosixSerialDriver::ForgetPort(int fd) {
  if (ratePort_.load(std::memory_order_relaxed) == fd) {
    ratePort_.store(-1, std::memory_order_relaxed);
    lastTakenAt_ = {};
  }
  if (bufferedPort_.load(std::memory_order_relaxed) != fd) return;
  bufferedPort_.store(-1, std::memory_order_relaxed);
  bufferStart_ = bufferEnd_ = 0;
  kernelBeyondBuffer_ = 0;
}

bool PosixSerialDriver::QueryLineSettings(PortHandle port) {
  const int fd = ToFd(port);
  termios t{};
  return fd >= 0 && tcgetattr(fd, &t) == 0;
}

bool PosixSerialDriver::TryLineRate(PortHandle port, std::uint32_t rate) {
  speed_t speed;
  const int fd = ToFd(port);
  termios t{};
  if (!SpeedForRate(rate, speed) || fd < 0 || tcgetattr(fd, &t) != 0) return false;
  // Flow control and everything else stay as read.
  SetEightNoneOne(t);
  if (!SetSpeed(t, speed) || tcsetattr(fd, TCSANOW, &t) != 0) return false;
  termios now{};
  return tcgetattr(fd, &now) == 0 && HasSpeed(now, speed) && IsEightNoneOne(now);
}

void PosixSerialDriver::WaitReadable(PortHandle port, std::chrono::milliseconds maxWait,
                                     const WakeSignal& wake, std::uint32_t bytesWanted) {
  const int fd = ToFd(port);
  if (fd >= 0 && bufferedPort_.load(std::memory_order_relaxed) == fd && Buffered() > 0) return;
  if (fd >= 0 && ratePort_.load(std::memory_order_relaxed) == fd &&
      std::chrono::steady_clock::now() - lastTakenAt_ < rateByteTime_) {
    // Bytes were taken less than a byte time ago: a reply is streaming in, the
    // next byte is on its way and those wanted follow one byte time apart.
    // Waking for each would cost a wake-up per byte; sleeping through their
    // time on the line lets them pile up.
    SleepOnWake(std::min<std::chrono::nanoseconds>(rateByteTime_ * bytesWanted, kLongestRestSleep),
                wake);
    return;
  }
  // poll skips a negative descriptor, so an unusable handle waits on `wake` alone.
  pollfd fds[2] = {{fd, POLLIN, 0}, {static_cast<int>(wake.NativeHandle()), POLLIN, 0}};
  // Any return, EINTR included, is fine: the caller polls the port again.
  const int r = poll(fds, 2, PollMilliseconds(maxWait));
  const bool onlyReadable = r > 0 && fds[0].revents == POLLIN && fds[1].revents == 0;
  if (!onlyReadable || bytesWanted <= 1) return;

  // The first bytes of a longer reply are here. The rest follows one byte time
  // apart, and a terminal (a low-latency adapter, a pseudo-terminal) hands each
  // over as it comes: the caller would wake, read one byte and sleep again for
  // every byte of it. Sleeping through the time the rest needs on the line lets
  // it pile up and be read in one run. Only the wake signal ends this sleep
  // early, so a cancel or a deadline still ends it at once.
  int waiting = 0;
  if (ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 0) return;
  if (static_cast<std::uint32_t>(waiting) >= bytesWanted) return;
  const std::chrono::nanoseconds byteTime =
      ratePort_.load(std::memory_order_relaxed) == fd ? rateByteTime_ : ReceiveByteTime(fd);
  if (byteTime == std::chrono::nanoseconds::zero()) return;  // rate unknown: no guess
  SleepOnWake(
      std::min<std::chrono::nanoseconds>(
          byteTime * (bytesWanted - static_cast<std::uint32_t>(waiting)), kLongestRestSleep),
      wake);
}

}  // namespace selkin
