// realport-survey: what the serial layer finds out about the guest's ports.
//   realport-survey            every port the system has, with its state, one a line:
//                              DEVICE NAME STATE HOLDER-PID HOLDER-PROGRAM LOCKFILE RATEMASK
//                              ALIASES ("-" for none)
//   realport-survey --window   the ports the window's discovery offers, one name a line
#include <cstdio>
#include <cstring>
#include <string>

#include "serial/PlatformSerialDriver.h"
#include "serial/PortDiscovery.h"
#include "serial/PortResolver.h"
#include "serial/PortSurvey.h"

namespace {

const char* StateName(selkin::PortState state) {
  switch (state) {
    case selkin::PortState::kFree:
      return "free";
    case selkin::PortState::kBusy:
      return "busy";
    case selkin::PortState::kNotPermitted:
      return "not-permitted";
    case selkin::PortState::kConsole:
      return "console";
    case selkin::PortState::kLogin:
      return "login";
    case selkin::PortState::kUnusable:
      return "unusable";
  }
  return "?";
}

// One line a port: DEVICE NAME STATE HOLDER-PID HOLDER-PROGRAM LOCKFILE RATEMASK ALIASES.
int Survey() {
  for (const selkin::SurveyedPort& port : selkin::SurveyPorts()) {
    std::string aliases;
    for (const std::string& alias : port.aliases) aliases += (aliases.empty() ? "" : ",") + alias;
    char mask[16] = "-";
    if (port.state == selkin::PortState::kFree)
      std::snprintf(mask, sizeof mask, "0x%x", port.rateMask);
    std::printf("%s %s %s %d %s %s %s %s\n", port.device.c_str(),
                port.portName.empty() ? "-" : port.portName.c_str(), StateName(port.state),
                port.holder.pid, port.holder.program.empty() ? "-" : port.holder.program.c_str(),
                port.holder.fromLockFile ? "lockfile" : "-", mask,
                aliases.empty() ? "-" : aliases.c_str());
  }
  return 0;
}

int Discover() {
  for (const selkin::PortProbe& probe : selkin::ProbeAllPorts(selkin::PlatformSerialDriver())) {
    if (probe.IsUsable()) std::printf("%s\n", probe.portName.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return Survey();
  if (argc == 2 && std::strcmp(argv[1], "--window") == 0) return Discover();
  std::fprintf(stderr, "usage: realport-survey [--window]\n");
  return 2;
}
