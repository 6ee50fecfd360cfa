#include "cli/port/PortNaming.h"

#include <cstring>

#include "cli/terminal/PrintableText.h"

namespace selkin {

PortResolver ResolverFor(const std::string& fixedPath) {
  if (fixedPath.empty()) return DefaultPortDevice;
  return [fixedPath](const char* name) {
    return name != nullptr && std::strcmp(name, "COM1") == 0 ? fixedPath : std::string();
  };
}

std::string RawPortLabelFor(const PortChoice& port, const std::string& device) {
  if (NativePortSyntax() == PortSyntax::kWindows) {
    return port.givenPort.empty() ? port.portName : port.givenPort;
  }
  if (!port.devicePath.empty()) return port.devicePath;
  if (device.empty()) return port.portName;
  return port.portName + " (" + device + ")";
}

std::string PortLabelFor(const PortChoice& port, const std::string& device) {
  return PrintableText(RawPortLabelFor(port, device));
}

}  // namespace selkin
