/*
 * Decides which device a port name leads to and how messages and the trace name that port, so that
 * both speak of the device really opened.
 */
#include "cli/port/PortNaming.h"

#include <cstring>
#include <utility>

#include "cli/terminal/PrintableText.h"
#include "serial/PortTables.h"

namespace selkin {

PortResolver ResolverFor(const std::string& fixedPath) {
  if (fixedPath.empty()) return DefaultPortDevice;
  // The path is captured by value because the resolver outlives this call. Names other than COM1
  // resolve to an empty string, so they lead to no device in such a run.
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

std::function<std::string(const char*)> TraceNamer(const PortChoice& port, PortResolver resolver) {
  return [port, resolver = std::move(resolver)](const char* portName) {
    const std::string name = portName != nullptr ? portName : "";
    const std::string device = resolver ? resolver(name.c_str()) : std::string();
    if (FindPortName(name.c_str()) < 0) return PrintableText(device.empty() ? name : device);
    // Only the run's own port keeps the user's naming; another COM name gets a bare PortChoice, so
    // it is not labelled with the user's path.
    return PortLabelFor(name == port.portName ? port : PortChoice{name, "", ""}, device);
  };
}

}  // namespace selkin
