#include "FakeProbeDriver.h"

#include <gtest/gtest.h>

#include "serial/PortTables.h"

namespace selkin::test {

FakePort TakesUpTo(std::uint32_t highest) {
  FakePort port;
  for (const RateEntry& row : g_rateTable) {
    if (row.rate <= highest) port.rates.insert(row.rate);
  }
  return port;
}

PortHandle FakeProbeDriver::OpenPort(const char* portName, bool probe) {
  if (!probe) ++misuse;
  opens.emplace_back(portName);
  const auto it = ports.find(portName);
  if (it == ports.end() || !it->second.openable) return INVALID_HANDLE_VALUE;
  const PortHandle handle = nextHandle_++;
  openHandles[handle] = portName;
  probes.push_back({portName, it->second, {}});
  probeIndex_[handle] = probes.size() - 1;
  return handle;
}

void FakeProbeDriver::ClosePort(PortHandle port) {
  if (openHandles.erase(port) != 1) ++misuse;
}

bool FakeProbeDriver::QueryLineSettings(PortHandle port) {
  return IsOpen(port) && ports[openHandles[port]].settingsReadable;
}

bool FakeProbeDriver::TryLineRate(PortHandle port, std::uint32_t rate) {
  if (!IsOpen(port)) return false;
  probes[probeIndex_[port]].tried.push_back(rate);
  return ports[openHandles[port]].rates.count(rate) == 1;
}

bool FakeProbeDriver::IsOpen(PortHandle port) {
  if (openHandles.count(port) == 1) return true;
  ++misuse;
  return false;
}

void FakeProbeDriver::CheckUse() const {
  EXPECT_EQ(misuse, 0);
  EXPECT_TRUE(openHandles.empty()) << "a probe handle was left open";
  for (const Probe& probe : probes) {
    std::vector<std::uint32_t> expected;
    if (probe.port.settingsReadable) {
      for (const RateEntry& row : g_rateTable) {
        expected.push_back(row.rate);
        if (probe.port.rates.count(row.rate) == 1) break;
      }
    }
    EXPECT_EQ(probe.tried, expected) << probe.name;
  }
}

}  // namespace selkin::test
