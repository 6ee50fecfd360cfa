/*
 * Lists a Linux system's serial terminals from sysfs and the device folder, and finds the udev
 * links that lead to them. SystemSerialDevices takes the devices of the COM names first, remembers
 * them in a list so that the sysfs scan does not add them twice, and attaches the links last, when
 * the list is complete. AliasesOf does the link search for a single device. Both compare canonical
 * paths, since a link and a device node differ as text.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "serial/PortSurvey.h"
#include "serial/PortTables.h"

namespace selkin {

namespace fs = std::filesystem;

namespace {

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (in) std::getline(in, line);
  return line;
}

// A serial terminal has a device behind it (virtual consoles, pseudo-terminals
// and the console redirection have none); an 8250 port without a UART reports
// the type 0 and opens to nothing.
bool IsSerialTerminal(const SystemPlaces& places, const std::string& name) {
  const fs::path tty = fs::path(places.sysRoot) / "class" / "tty" / name;
  std::error_code ec;
  if (!fs::exists(tty / "device", ec)) return false;
  // A missing type file does not rule the terminal out; the comparison with "0" works because
  // getline drops the newline.
  if (fs::exists(tty / "type", ec) && FirstLine(tty / "type") == "0") return false;
  return true;
}

// "ttyS2" before "ttyS10": the name's digits compared as a number.
bool NaturalLess(const std::string& a, const std::string& b) {
  const auto split = [](const std::string& s) {
    std::size_t digits = s.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1])) != 0) --digits;
    const std::string number = s.substr(digits);
    // "ttyS10" splits into "ttyS" and 10. A name without trailing digits, or with more than nine,
    // gets -1, which keeps std::stoi from throwing on empty or overflowing text.
    return std::make_pair(s.substr(0, digits),
                          number.empty() || number.size() > 9 ? -1 : std::stoi(number));
  };
  const auto sa = split(a), sb = split(b);
  if (sa.first != sb.first) return sa.first < sb.first;
  if (sa.second != sb.second) return sa.second < sb.second;
  // "ttyS1" and "ttyS01" tie on both parts; the full text then gives them a fixed order.
  return a < b;
}

fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  const fs::path c = fs::canonical(p, ec);
  return ec ? fs::path() : c;
}

// Udev's links to serial devices (/dev/serial/by-id, then by-path), each
// with the device it leads to, in name order; dangling ones left out.
std::vector<std::pair<fs::path, fs::path>> StableLinks(const SystemPlaces& places) {
  std::vector<std::pair<fs::path, fs::path>> found;
  for (const char* folder : {"serial/by-id", "serial/by-path"}) {
    std::vector<fs::path> links;
    // Declared anew for each folder, so a missing by-id does not keep by-path from being read.
    std::error_code linkError;
    for (fs::directory_iterator e(fs::path(places.devRoot) / folder, linkError), end;
         !linkError && e != end; e.increment(linkError)) {
      links.push_back(e->path());
    }
    std::sort(links.begin(), links.end());
    for (const fs::path& link : links) {
      const fs::path target = Canonical(link);
      if (!target.empty()) found.emplace_back(link, target);
    }
  }
  return found;
}

}  // namespace

std::vector<SerialDevice> SystemSerialDevices(const SystemPlaces& places) {
  std::vector<SerialDevice> devices;
  std::vector<std::string> taken;  // kernel names already listed
  const fs::path dev = places.devRoot;
  std::error_code ec;
  for (const char* portName : g_portNames) {
    // The file name alone is kept and looked up under devRoot: COM5 maps to "/dev/ttyUSB0", which
    // gives "ttyUSB0".
    const std::string name = fs::path(DefaultPortDevice(portName)).filename().string();
    if (name.empty() || !fs::exists(dev / name, ec) || !IsSerialTerminal(places, name)) continue;
    devices.push_back({portName, (dev / name).string(), {}});
    taken.push_back(name);
  }
  std::vector<std::string> others;
  for (fs::directory_iterator e(fs::path(places.sysRoot) / "class" / "tty", ec), end;
       !ec && e != end; e.increment(ec)) {
    const std::string name = e->path().filename().string();
    if (std::find(taken.begin(), taken.end(), name) != taken.end()) continue;
    // Kept apart from ec, which the loop condition tests: an error on one node must not end the
    // scan.
    std::error_code missing;
    if (IsSerialTerminal(places, name) && fs::exists(dev / name, missing)) others.push_back(name);
  }
  std::sort(others.begin(), others.end(), NaturalLess);
  for (const std::string& name : others) devices.push_back({"", (dev / name).string(), {}});

  // Udev's stable names for the same devices.
  for (const auto& [link, target] : StableLinks(places)) {
    // StableLinks leaves out links without a target, so the empty path Canonical gives for a
    // vanished device matches none of them.
    for (SerialDevice& d : devices) {
      if (Canonical(d.device) == target) d.aliases.push_back(link.string());
    }
  }
  return devices;
}

std::vector<std::string> AliasesOf(const std::string& device, const SystemPlaces& places) {
  std::vector<std::string> aliases;
  const fs::path real = Canonical(device);
  if (real.empty()) return aliases;
  for (const auto& [link, target] : StableLinks(places)) {
    if (target == real) aliases.push_back(link.string());
  }
  return aliases;
}

}  // namespace selkin
