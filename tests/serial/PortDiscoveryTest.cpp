/*
 * Runs port discovery against a fake driver and checks what it lists, what it selects and how it
 * treats the driver. A test fills a map of fake ports, calls EnumeratePorts or OnSelChangePort,
 * and compares both lists and the rate mask with what those ports should give. Meanwhile the
 * driver records each successful open with the rates tried on it, and CheckDriverUse judges that
 * record at the end. The last test takes the plain list on its own.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "serial/PlainPortList.h"
#include "serial/PortDiscovery.h"
#include "serial/PortTables.h"

namespace selkin {
namespace {

using Texts = std::vector<std::string>;

// The defaults describe a port that opens and answers but takes no rate, which is what kNoRate is.
struct FakePort {
  bool openable = true;
  bool settingsReadable = true;
  std::set<std::uint32_t> rates;  // the rates the port takes
};

// Every table rate up to `highest`.
FakePort TakesUpTo(std::uint32_t highest) {
  FakePort port;
  for (const RateEntry& row : g_rateTable) {
    if (row.rate <= highest) port.rates.insert(row.rate);
  }
  return port;
}
const FakePort kNoRate{};
const FakePort kHeld{false, true, {}};
// It would take 115200, so it stays off the list only if discovery heeds the failed settings
// query.
const FakePort kUnreadable{true, false, {115200}};

// A driver whose ports exist only on paper. It refuses, and counts, every call
// that discovery has no business making: a non-probe open, any traffic, a call
// on a handle that is not open.
class FakeDriver final : public SerialDriver {
 public:
  // The map sorts names as text, COM12 before COM3, so the number order the tests expect cannot
  // come from here.
  std::map<std::string, FakePort> ports;
  int misuse = 0;
  std::map<PortHandle, std::string> openHandles;
  // One per probe handle: the port as it was when opened, and the rates tried.
  struct Probe {
    std::string name;
    // A copy, because a test may change `ports` between two discovery calls and the earlier probe
    // must still be judged by the port it met.
    FakePort port;
    std::vector<std::uint32_t> tried;
  };
  std::vector<Probe> probes;

  PortHandle OpenPort(const char* portName, bool probe) override {
    if (!probe) ++misuse;
    const auto it = ports.find(portName);
    // A failed open is no misuse: trying names is how discovery learns which ports exist.
    if (it == ports.end() || !it->second.openable) return INVALID_HANDLE_VALUE;
    // Handles are not reused, so a second close or a call after the close finds no entry and is
    // counted.
    const PortHandle handle = nextHandle_++;
    openHandles[handle] = portName;
    probes.push_back({portName, it->second, {}});
    // An index stays valid when `probes` grows, where a pointer to the element might not.
    probeIndex_[handle] = probes.size() - 1;
    return handle;
  }
  void ClosePort(PortHandle port) override {
    if (openHandles.erase(port) != 1) ++misuse;
  }
  bool QueryLineSettings(PortHandle port) override {
    return IsOpen(port) && ports[openHandles[port]].settingsReadable;
  }
  bool TryLineRate(PortHandle port, std::uint32_t rate) override {
    if (!IsOpen(port)) return false;
    // Noted before the answer is known, so refused rates are on record as well.
    probes[probeIndex_[port]].tried.push_back(rate);
    return ports[openHandles[port]].rates.count(rate) == 1;
  }

  bool SaveAndClearTimeouts(PortHandle, CommTimeouts&, bool&) override { return Misuse(); }
  int SetLineRate(PortHandle, std::uint32_t) override { return Misuse(); }
  bool WriteByte(PortHandle, std::uint8_t) override { return Misuse(); }
  bool BytesWaiting(PortHandle, std::uint32_t&) override { return Misuse(); }
  bool ReadByte(PortHandle, std::uint8_t&) override { return Misuse(); }
  void RestoreTimeouts(PortHandle, const CommTimeouts&) override { Misuse(); }
  void WaitReadable(PortHandle, std::chrono::milliseconds, const WakeSignal&,
                    std::uint32_t) override {
    Misuse();
  }

 private:
  bool IsOpen(PortHandle port) {
    if (openHandles.count(port) == 1) return true;
    ++misuse;
    return false;
  }
  // Returns false so that the overrides above can count the call and fail it in one expression;
  // for SetLineRate it becomes 0.
  bool Misuse() {
    ++misuse;
    return false;
  }
  PortHandle nextHandle_ = 100;
  std::map<PortHandle, std::size_t> probeIndex_;
};

// "Auto" is an entry of the list alone and has no flag in the mask.
const Texts kAllRates{"Auto", "115200", "57600", "38400", "19200", "9600", "4800", "2400"};
constexpr std::uint32_t kAllFlags =
    BAUD_115200 | BAUD_57600 | BAUD_38400 | BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400;

struct Discovery {
  explicit Discovery(std::map<std::string, FakePort> ports) { driver.ports = std::move(ports); }

  // What must hold after anything discovery does.
  void CheckDriverUse() const {
    EXPECT_EQ(driver.misuse, 0);
    EXPECT_TRUE(driver.openHandles.empty()) << "a probe handle was left open";
    // Rates are tried from the highest down to the first one taken, never further.
    for (const FakeDriver::Probe& probe : driver.probes) {
      // A port that takes 38400 and below must have been tried at 115200, 57600 and 38400, and
      // then left alone; the slower rates are listed untried. A port that takes none is tried at
      // every table rate, and one with unreadable settings at none.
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

  FakeDriver driver;
  PlainPortList portList;
  PlainPortList rateList;
  // Declared last because members are built in this order and it is handed the three above.
  PortDiscovery discovery{driver, portList, rateList};
};

TEST(PortDiscoveryTest, EnumeratePortsListsUsablePortsWithTheSelectedPortsRates) {
  struct Case {
    const char* what;
    std::map<std::string, FakePort> ports;
    int result;
    Texts portList;
    Texts rateList;
    std::uint32_t mask;
  };
  const FakePort fast = TakesUpTo(115200);
  // The rows whose last port is slower or takes no rate show that the rates and the mask belong to
  // the first port, the selected one, and not to the port probed last.
  const Case cases[] = {
      {"three ports, table order",
       {{"COM12", fast}, {"COM3", fast}, {"COM1", fast}},
       1,
       {"COM1", "COM3", "COM12"},
       kAllRates,
       kAllFlags},
      {"refuses 115200 and 57600",
       {{"COM1", TakesUpTo(38400)}},
       1,
       {"COM1"},
       {"Auto", "38400", "19200", "9600", "4800", "2400"},
       BAUD_38400 | BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400},
      {"COM10 between COM9 and COM11",
       {{"COM11", fast}, {"COM10", fast}, {"COM9", fast}},
       1,
       {"COM9", "COM10", "COM11"},
       kAllRates,
       kAllFlags},
      {"last port opens but takes no rate",
       {{"COM2", fast}, {"COM4", kNoRate}},
       1,
       {"COM2"},
       kAllRates,
       kAllFlags},
      {"last port slower than the first",
       {{"COM2", fast}, {"COM6", TakesUpTo(9600)}},
       1,
       {"COM2", "COM6"},
       kAllRates,
       kAllFlags},
      {"held and unreadable ports left out",
       {{"COM3", kHeld}, {"COM5", TakesUpTo(19200)}, {"COM16", kUnreadable}},
       1,
       {"COM5"},
       {"Auto", "19200", "9600", "4800", "2400"},
       BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400},
      {"no port", {}, 0, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each case, so probes and misuse counts do not carry over.
    Discovery d(c.ports);
    EXPECT_EQ(d.discovery.EnumeratePorts(), c.result);
    EXPECT_EQ(d.portList.entries(), c.portList);
    EXPECT_EQ(d.portList.selectedIndex(), c.portList.empty() ? -1 : 0);
    EXPECT_EQ(d.rateList.entries(), c.rateList);
    EXPECT_EQ(d.rateList.selectedIndex(), c.rateList.empty() ? -1 : 0);
    EXPECT_EQ(d.discovery.m_dwRateMask, c.mask);
    d.CheckDriverUse();
  }
}

TEST(PortDiscoveryTest, PickingAPortProbesItAgain) {
  Discovery d({{"COM2", TakesUpTo(115200)}, {"COM6", TakesUpTo(9600)}});
  ASSERT_EQ(d.discovery.EnumeratePorts(), 1);
  ASSERT_EQ(d.portList.entries(), (Texts{"COM2", "COM6"}));

  d.portList.Select(1);
  d.discovery.OnSelChangePort();
  EXPECT_EQ(d.rateList.entries(), (Texts{"Auto", "9600", "4800", "2400"}));
  EXPECT_EQ(d.rateList.selectedIndex(), 0);
  EXPECT_EQ(d.discovery.m_dwRateMask, BAUD_9600 | BAUD_4800 | BAUD_2400);

  d.portList.Select(0);
  d.discovery.OnSelChangePort();
  EXPECT_EQ(d.rateList.entries(), kAllRates);
  EXPECT_EQ(d.discovery.m_dwRateMask, kAllFlags);

  // Another program has taken COM6 meanwhile: nothing may start on the rates
  // still shown, which are COM2's.
  d.driver.ports["COM6"] = kHeld;
  d.portList.Select(1);
  d.discovery.OnSelChangePort();
  EXPECT_EQ(d.discovery.m_dwRateMask, 0u);
  EXPECT_EQ(d.rateList.entries(), kAllRates);
  EXPECT_EQ(d.rateList.selectedIndex(), 0);

  // COM6 is back but takes no rate: it stays listed, with no rates.
  d.driver.ports["COM6"] = kNoRate;
  // COM6 is still the selected entry, so calling the handler again is enough to probe it anew.
  d.discovery.OnSelChangePort();
  EXPECT_EQ(d.portList.entries(), (Texts{"COM2", "COM6"}));
  EXPECT_TRUE(d.rateList.entries().empty());
  EXPECT_EQ(d.rateList.selectedIndex(), -1);
  EXPECT_EQ(d.discovery.m_dwRateMask, 0u);

  // COM6 was opened here first as a 9600 port and later as one without rates; each probe is held
  // against its own copy. The refused open in between left no probe.
  d.CheckDriverUse();
}

TEST(PlainPortListTest, SelectionFollowsRemovalsAndTextIsCutToTheLimit) {
  PlainPortList list;
  list.SelectFirst();
  EXPECT_EQ(list.selectedIndex(), -1);
  EXPECT_EQ(list.GetSelectedText(6), "");

  for (const char* text : {"COM1", "COM10", "COM16"}) list.AddString(text);
  list.Select(2);
  list.DeleteFirst();
  // The selection stays with its entry: COM16 moves from index 2 to 1 when COM1 goes.
  EXPECT_EQ(list.selectedIndex(), 1);
  EXPECT_EQ(list.GetSelectedText(6), "COM16");
  // The limit is one more than the characters returned: 6 just fits the five of COM16, 4 leaves
  // three.
  EXPECT_EQ(list.GetSelectedText(4), "COM");

  list.Select(0);
  list.DeleteFirst();
  // Removing the selected entry itself leaves nothing selected, although COM16 remains.
  EXPECT_EQ(list.selectedIndex(), -1);
  EXPECT_EQ(list.entries(), (Texts{"COM16"}));
}

}  // namespace
}  // namespace selkin
