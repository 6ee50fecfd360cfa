#include "serial/PortInfo.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace selkin {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxAttributeLength = 128;
constexpr int kMaxParentLevels = 16;
// The kernel takes 0 to 255 ms.
constexpr int kMaxLatencyTimerMs = 255;

// First line of a sysfs attribute, trimmed. The texts come from the device
// itself (USB string descriptors) and end up on a terminal, so control
// characters become '?'.
std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  const char* const blanks = " \t\r\v\f";
  const auto first = line.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  line = line.substr(first, line.find_last_not_of(blanks) - first + 1);
  if (line.size() > kMaxAttributeLength) line.resize(kMaxAttributeLength);
  for (char& c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  return line;
}

// The kernel's name for the terminal: the file name, after following links
// such as /dev/serial/by-id/... to the device node.
std::string TerminalName(const std::string& devicePath) {
  std::error_code ec;
  fs::path path = devicePath;
  const fs::path real = fs::canonical(path, ec);
  if (!ec) path = real;
  std::string name = path.filename().string();
  if (name == "." || name == "..") return {};
  return name;
}

bool IsInside(const fs::path& p, const fs::path& root) {
  const fs::path rel = p.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

// A whole number the kernel could hold (a latency timer's milliseconds, a
// FIFO trigger's bytes); -1 for anything else.
int ParseLatencyTimer(const std::string& text) {
  if (text.empty() || text.size() > 3) return -1;
  int ms = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    ms = ms * 10 + (c - '0');
  }
  return ms <= kMaxLatencyTimerMs ? ms : -1;
}

// "0403:6001" from a USB device's idVendor and idProduct, four hex digits
// each as the kernel writes them; empty for anything else.
std::string UsbId(const std::string& vendor, const std::string& product) {
  const auto isId = [](const std::string& id) {
    return id.size() == 4 && id.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  };
  return isId(vendor) && isId(product) ? vendor + ":" + product : std::string();
}

}  // namespace

PortDeviceInfo DescribePortDevice(const std::string& devicePath, const std::string& sysfsRoot) {
  PortDeviceInfo info;
  info.device = devicePath;
  const std::string name = TerminalName(devicePath);
  if (name.empty()) return info;

  std::error_code ec;
  const fs::path root = fs::canonical(sysfsRoot, ec);
  if (ec) return info;
  const fs::path deviceLink = root / "class" / "tty" / name / "device";
  const fs::path deviceDir = fs::canonical(deviceLink, ec);
  if (ec || !IsInside(deviceDir, root)) return info;

  const fs::path driverLink = fs::read_symlink(deviceDir / "driver", ec);
  if (!ec) info.driver = driverLink.filename().string();
  // A USB serial port's own device carries it (ftdi_sio).
  if (fs::exists(deviceDir / "latency_timer", ec)) {
    info.latencyTimerMs = ParseLatencyTimer(ReadAttribute(deviceDir / "latency_timer"));
  }
  // A UART's terminal carries its FIFO's trigger (8250).
  const fs::path trigger = root / "class" / "tty" / name / "rx_trig_bytes";
  if (fs::exists(trigger, ec)) {
    info.receiveTriggerBytes = ParseLatencyTimer(ReadAttribute(trigger));
    info.receiveTriggerSettable =
        info.receiveTriggerBytes >= 0 && access(trigger.c_str(), W_OK) == 0;
  }

  // A USB adapter's terminal sits below its interface, which sits below the
  // USB device: the first parent with a vendor id carries the strings.
  fs::path dir = deviceDir;
  for (int level = 0; level < kMaxParentLevels && IsInside(dir, root); ++level) {
    if (fs::exists(dir / "idVendor", ec)) {
      info.manufacturer = ReadAttribute(dir / "manufacturer");
      info.product = ReadAttribute(dir / "product");
      info.usbId = UsbId(ReadAttribute(dir / "idVendor"), ReadAttribute(dir / "idProduct"));
      break;
    }
    dir = dir.parent_path();
  }
  return info;
}

std::string LatencyTimerFile(const std::string& devicePath, const std::string& sysfsRoot) {
  const std::string name = TerminalName(devicePath);
  if (name.empty()) return {};
  const fs::path file = fs::path(sysfsRoot) / "class" / "tty" / name / "device" / "latency_timer";
  std::error_code ec;
  return fs::exists(file, ec) ? file.string() : std::string();
}

}  // namespace selkin

namespace selkin {

std::string ReceiveTriggerFile(const std::string& devicePath, const std::string& sysfsRoot) {
  const std::string name = TerminalName(devicePath);
  if (name.empty()) return {};
  const fs::path file = fs::path(sysfsRoot) / "class" / "tty" / name / "rx_trig_bytes";
  std::error_code ec;
  return fs::exists(file, ec) ? file.string() : std::string();
}

std::string TerminalNameOf(const std::string& devicePath) {
  return TerminalName(devicePath);
}

}  // namespace selkin
