#include "serial/PortTuning_linux.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "serial/PortInfo.h"

namespace selkin {

namespace {

// The attribute's first line, without its newline; "" when it cannot be read.
std::string ReadAttribute(const std::string& file) {
  if (file.empty()) return {};
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[32];
  ssize_t n;
  do {
    n = read(fd, text, sizeof text - 1);
  } while (n < 0 && errno == EINTR);
  close(fd);
  if (n <= 0) return {};
  std::string value(text, static_cast<std::size_t>(n));
  const auto end = value.find('\n');
  if (end != std::string::npos) value.resize(end);
  return value;
}

bool WriteAttribute(const std::string& file, const std::string& value) {
  const int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = write(fd, value.data(), value.size());
  } while (n < 0 && errno == EINTR);
  const bool closed = close(fd) == 0;
  return n == static_cast<ssize_t>(value.size()) && closed;
}

bool LowLatencyOn(const serial_struct& s) {
  return (s.flags & static_cast<int>(ASYNC_LOW_LATENCY)) != 0;
}

}  // namespace

PortTuning PortTuning::Note(int fd, const std::string& devicePath, const std::string& sysfsRoot) {
  PortTuning t;
  t.haveSerial_ = ioctl(fd, TIOCGSERIAL, &t.serial_) == 0;
  t.latencyFile_ = LatencyTimerFile(devicePath, sysfsRoot);
  t.latency_ = ReadAttribute(t.latencyFile_);
  t.triggerFile_ = ReceiveTriggerFile(devicePath, sysfsRoot);
  t.trigger_ = ReadAttribute(t.triggerFile_);
  return t;
}

void PortTuning::RequestLowLatency(int fd) {
  if (!haveSerial_ || LowLatencyOn(serial_)) return;
  serial_struct wanted = serial_;
  wanted.flags |= static_cast<int>(ASYNC_LOW_LATENCY);
  lowLatencySet_ = ioctl(fd, TIOCSSERIAL, &wanted) == 0;
}

bool PortTuning::LowerReceiveTrigger() {
  if (trigger_.empty() || access(triggerFile_.c_str(), W_OK) != 0) return false;
  if (trigger_ == "1") return true;
  // Set means something to give back, even when the read-back below fails.
  triggerSet_ = WriteAttribute(triggerFile_, "1");
  return triggerSet_ && ReadAttribute(triggerFile_) == "1";
}

bool PortTuning::GiveBack(int fd) {
  bool allBack = true;
  if (triggerSet_) {
    // The UART takes a trigger it has (1, 4, 8, 14 for a 16550A) exactly.
    allBack = WriteAttribute(triggerFile_, trigger_) && ReadAttribute(triggerFile_) == trigger_;
    triggerSet_ = false;
  }
  const bool flagWasSet = lowLatencySet_;
  if (lowLatencySet_) {
    serial_struct now{};
    if (ioctl(fd, TIOCGSERIAL, &now) != 0) {
      allBack = false;
    } else if (LowLatencyOn(now)) {
      // Only the flag this program set goes back; anything else set meanwhile stays.
      now.flags &= ~static_cast<int>(ASYNC_LOW_LATENCY);
      if (ioctl(fd, TIOCSSERIAL, &now) != 0) allBack = false;
    }
    lowLatencySet_ = false;
  }
  // ftdi_sio gives the timer back with the flag; a driver that does not is
  // given it here, where this user may write it.
  if (flagWasSet && !latency_.empty()) {
    const std::string now = ReadAttribute(latencyFile_);
    if (now != latency_ &&
        !(WriteAttribute(latencyFile_, latency_) && ReadAttribute(latencyFile_) == latency_)) {
      allBack = false;
    }
  }
  return allBack;
}

}  // namespace selkin
