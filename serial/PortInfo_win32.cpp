#include <string>

#include "serial/PortInfo.h"
#include "serial/Win32.h"
// After windows.h:
#include <setupapi.h>

namespace selkin {

namespace {

constexpr std::size_t kMaxTextLength = 128;

// The Ports (COM & LPT) device class.
constexpr GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// The texts come from drivers and devices and end up on a console: control
// characters become '?', and anything outside ASCII too, as the console's
// code page is not known.
std::string Printable(const wchar_t* text) {
  std::string out;
  for (; *text != L'\0' && out.size() < kMaxTextLength; ++text) {
    const wchar_t c = *text;
    out += (c < 0x20 || c >= 0x7f) ? '?' : static_cast<char>(c);
  }
  const auto last = out.find_last_not_of(' ');
  out.resize(last == std::string::npos ? 0 : last + 1);
  return out;
}

std::string Property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  wchar_t text[256] = {};
  DWORD type = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type,
                                         reinterpret_cast<BYTE*>(text),
                                         sizeof text - sizeof(wchar_t), nullptr) ||
      type != REG_SZ) {
    return {};
  }
  return Printable(text);
}

// The device's "PortName" value, e.g. "COM5".
std::wstring PortNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
  const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == win32::InvalidHandle() || key == nullptr) return {};
  wchar_t name[32] = {};
  DWORD size = sizeof name - sizeof(wchar_t);
  DWORD type = 0;
  const LONG r =
      RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_SZ ? std::wstring(name) : std::wstring();
}

}  // namespace

PortDeviceInfo DescribePortDevice(const std::string& devicePath, const std::string& /*sysfsRoot*/) {
  PortDeviceInfo info;
  info.device = devicePath;
  const std::string prefix = "\\\\.\\";
  const std::string name =
      devicePath.rfind(prefix, 0) == 0 ? devicePath.substr(prefix.size()) : devicePath;
  if (name.empty()) return info;
  const std::wstring wanted(name.begin(), name.end());

  const HDEVINFO set = SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
  if (set == win32::InvalidHandle()) return info;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
    if (_wcsicmp(PortNameOf(set, device).c_str(), wanted.c_str()) != 0) continue;
    info.product = Property(set, device, SPDRP_FRIENDLYNAME);
    info.manufacturer = Property(set, device, SPDRP_MFG);
    info.driver = Property(set, device, SPDRP_SERVICE);
    break;
  }
  SetupDiDestroyDeviceInfoList(set);
  return info;
}

// Windows keeps an adapter's latency timer in its driver's settings (Device
// Manager, Advanced), not where a program can read it: none is reported.
std::string LatencyTimerFile(const std::string& /*devicePath*/, const std::string& /*sysfsRoot*/) {
  return {};
}

std::string ReceiveTriggerFile(const std::string& /*devicePath*/,
                               const std::string& /*sysfsRoot*/) {
  return {};
}

std::string TerminalNameOf(const std::string& /*devicePath*/) {
  return {};
}

}  // namespace selkin
