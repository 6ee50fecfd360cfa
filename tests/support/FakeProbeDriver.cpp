/*
 * Plays serial ports for rate discovery from descriptions that a test fills in. An open looks the
 * name up, hands out a fresh handle and starts a Probe record, to which the rates tried on that
 * handle are added. Wrong use is counted as it happens, and CheckUse compares the records with the
 * rate table once discovery is done.
 */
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
  // Cleared on each open, so a holder named by an earlier refusal does not linger.
  lastHolder_ = {};
  if (it == ports.end()) {
    lastFailure_ = PortOpenFailure::kMissing;
    return INVALID_HANDLE_VALUE;
  }
  if (!it->second.openable) {
    const auto refusal = refusals.find(portName);
    lastFailure_ = refusal == refusals.end() ? PortOpenFailure::kBusy : refusal->second;
    const auto holder = holders.find(portName);
    if (holder != holders.end()) lastHolder_ = holder->second;
    return INVALID_HANDLE_VALUE;
  }
  lastFailure_ = PortOpenFailure::kNone;
  const PortHandle handle = nextHandle_++;
  openHandles[handle] = portName;
  probes.push_back({portName, it->second, {}});
  // An index stays valid when the vector grows. The record holds a copy of the port, so changing
  // ports later does not alter what CheckUse expects.
  probeIndex_[handle] = probes.size() - 1;
  return handle;
}

std::vector<PortReservation> FakeProbeDriver::ReservationsOf(
    const std::vector<std::string>& portNames) {
  ++reservationLooks;
  std::vector<PortReservation> found;
  for (const std::string& name : portNames) {
    const auto it = reserved.find(name);
    found.push_back(it == reserved.end() ? PortReservation{} : it->second);
  }
  return found;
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

// Must come before any openHandles[port], which would insert an unknown handle and make it look
// open.
bool FakeProbeDriver::IsOpen(PortHandle port) {
  if (openHandles.count(port) == 1) return true;
  ++misuse;
  return false;
}

void FakeProbeDriver::CheckUse() const {
  EXPECT_EQ(misuse, 0);
  EXPECT_TRUE(openHandles.empty()) << "a probe handle was left open";
  for (const Probe& probe : probes) {
    // With table rates A, B, C in that order and a port that takes only B, exactly A, B must have
    // been tried. A port that takes none must see the whole table tried, and one with unreadable
    // settings no rate at all.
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
