// Every serial port the system has, with its state: the devices of a stand-in
// /dev and /sys, judged through stand-in drivers.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "serial/PortSurvey.h"
#include "serial/PortTables.h"
#include "support/FakeProbeDriver.h"

namespace selkin {
namespace {

namespace fs = std::filesystem;
using test::FakeProbeDriver;
using test::TakesUpTo;

// What a port taking rates up to 115200 must report; ttyUSB2, held to 38400, lacks the two highest
// bits.
constexpr std::uint32_t kAllFlags =
    BAUD_115200 | BAUD_57600 | BAUD_38400 | BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400;

// Lives on disk from constructor to destructor. The root is named by pid alone, so two of these
// alive in one process would wipe each other's tree.
struct StandInSystem {
  StandInSystem()
      : root(fs::temp_directory_path() / ("selkin-survey-" + std::to_string(getpid()))) {
    // A killed run may have left a tree under the same pid, and its stale nodes would be listed
    // too.
    fs::remove_all(root);
    fs::create_directories(root / "proc");
    places.sysRoot = (root / "sys").string();
    places.devRoot = (root / "dev").string();
    places.procRoot = (root / "proc").string();
    places.lockDirs = {(root / "lock").string()};
  }
  ~StandInSystem() { fs::remove_all(root); }

  // Parent folders come first, since ofstream makes none. The temporary stream closes at the end
  // of the statement, so the text is on disk before a survey reads it.
  void Write(const fs::path& relative, const std::string& text) const {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
  }
  // A terminal: its node and its sysfs entry; `uartType` for an 8250 port
  // ("0": no UART behind it), `hardware` false for a virtual console.
  void Terminal(const std::string& name, bool hardware = true,
                const char* uartType = nullptr) const {
    Write(fs::path("dev") / name, "");
    fs::create_directories(root / "sys/class/tty" / name);
    if (hardware) fs::create_directories(root / "sys/class/tty" / name / "device");
    if (uartType) Write(fs::path("sys/class/tty") / name / "type", std::string(uartType) + "\n");
  }
  // The target is stored as given and resolved from the link's own folder: ../../ttyUSB0 in
  // dev/serial/by-id leads to dev/ttyUSB0. It need not exist, which allows dangling links.
  void Link(const std::string& folder, const std::string& name, const std::string& target) const {
    fs::create_directories(root / "dev" / folder);
    fs::create_symlink(target, root / "dev" / folder / name);
  }
  std::string Dev(const std::string& name) const { return (root / "dev" / name).string(); }

  fs::path root;
  SystemPlaces places;
};

TEST(PortSurveyTest, ListsTheSixteenNamesDevicesFirstThenEveryOtherSerialTerminal) {
  const StandInSystem sys;
  sys.Terminal("ttyS0", true, "4");
  sys.Terminal("ttyS1", true, "0");  // an 8250 port without a UART
  sys.Terminal("ttyS2", true, "4");
  sys.Terminal("ttyS12", true, "4");  // beyond COM1-COM4
  sys.Terminal("ttyUSB0");
  sys.Terminal("ttyUSB9");
  sys.Terminal("ttyUSB10");
  sys.Terminal("ttyACM0");
  sys.Terminal("ttyAMA0");
  sys.Terminal("tty0", false);  // a virtual console
  sys.Terminal("ttyUSB3");
  // Terminal() makes node and sysfs entry together, so the node has to be taken away afterwards.
  fs::remove(sys.root / "dev/ttyUSB3");  // in sysfs, but its node is gone
  sys.Link("serial/by-id", "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", "../../ttyUSB0");
  sys.Link("serial/by-path", "pci-0000:00:14.0-usb-0:2:1.0-port0", "../../ttyUSB0");
  sys.Link("serial/by-id", "usb-gone-if00-port0", "../../ttyUSB7");

  const std::vector<SerialDevice> devices = SystemSerialDevices(sys.places);
  std::vector<std::string> seen;
  for (const SerialDevice& d : devices) seen.push_back(d.portName + "=" + d.device);
  // Of eleven terminals ttyS1, tty0 and ttyUSB3 drop out. The rest without a COM name follow with
  // an empty one, ordered by number and not by character: ttyUSB9 before ttyUSB10.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"COM1=" + sys.Dev("ttyS0"), "COM3=" + sys.Dev("ttyS2"),
                                      "COM5=" + sys.Dev("ttyUSB0"), "COM13=" + sys.Dev("ttyACM0"),
                                      "=" + sys.Dev("ttyAMA0"), "=" + sys.Dev("ttyS12"),
                                      "=" + sys.Dev("ttyUSB9"), "=" + sys.Dev("ttyUSB10")}));
  // Fatal on purpose of the indexing below: devices[2] would read past the end of a shorter list.
  ASSERT_EQ(devices.size(), 8u);
  // Index 2 is COM5, ttyUSB0. Aliases are the paths of the links themselves, by-id before by-path.
  EXPECT_EQ(
      devices[2].aliases,
      (std::vector<std::string>{sys.Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"),
                                sys.Dev("serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0")}));
  EXPECT_TRUE(devices[0].aliases.empty());
  // One device's links alone, as the window's tooltip asks for them.
  EXPECT_EQ(AliasesOf(sys.Dev("ttyUSB0"), sys.places), devices[2].aliases);
  EXPECT_TRUE(AliasesOf(sys.Dev("ttyS0"), sys.places).empty());
  EXPECT_TRUE(AliasesOf(sys.Dev("ttyUSB7"), sys.places).empty()) << "a dangling link leads nowhere";
}

TEST(PortSurveyTest, EachPortHasItsStateAndOnlyThoseLeftFreeAreOpened) {
  const StandInSystem sys;
  // Only ttyS0 is named here, which alone must make it the console.
  sys.Write("proc/consoles", "ttyS0                -W- (EC p a)    4:64\n");
  for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyS3"}) sys.Terminal(name, true, "4");
  for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyUSB2"}) sys.Terminal(name);

  // What the fake driver will say of one device; the defaults describe a port that opens and has
  // no holder.
  struct Device {
    Device(test::FakePort p, PortOpenFailure r = PortOpenFailure::kNone, PortHolder h = {})
        : port(std::move(p)), refusal(r), holder(std::move(h)) {}
    test::FakePort port;
    PortOpenFailure refusal;
    PortHolder holder;
  };
  const std::map<std::string, Device> byDevice = {
      {sys.Dev("ttyS0"), Device(TakesUpTo(115200))},  // the console: never asked
      {sys.Dev("ttyS1"),
       Device(test::kHeld, PortOpenFailure::kBusy, PortHolder{4242, "ModemManager", false})},
      {sys.Dev("ttyS2"), Device(test::kHeld, PortOpenFailure::kNotPermitted)},
      {sys.Dev("ttyS3"), Device(test::kNoRate)},
      {sys.Dev("ttyUSB0"), Device(TakesUpTo(115200))},
      {sys.Dev("ttyUSB1"), Device(test::kHeld, PortOpenFailure::kMissing)},
      {sys.Dev("ttyUSB2"), Device(TakesUpTo(38400))}};
  std::vector<std::string> opened;  // the devices a driver was made for
  // Each call records the device asked for, then builds a driver that knows this device alone. A
  // device missing from the table makes at() throw.
  const DriverMaker maker = [&](PortResolver resolver) -> std::unique_ptr<SerialDriver> {
    // The test counts on the resolver leading COM1 to the surveyed device, even for ttyUSB0, whose
    // own name is COM5.
    const std::string device = resolver("COM1");
    opened.push_back(device);
    auto driver = std::make_unique<FakeProbeDriver>();
    // Whatever name the survey opens it by, the driver leads to this device.
    const Device& d = byDevice.at(device);
    // The same answers are stored under every known port name and the device path, so the result
    // does not hang on which one is used.
    std::vector<std::string> names(std::begin(g_portNames), std::end(g_portNames));
    names.push_back(device);
    for (const std::string& name : names) {
      driver->ports[name] = d.port;
      driver->refusals[name] = d.refusal;
      driver->holders[name] = d.holder;
    }
    return driver;
  };

  const std::vector<SurveyedPort> ports =
      SurveyDevices(SystemSerialDevices(sys.places), PortUsers(sys.places), maker);
  // Indexing this map with an absent device inserts an empty entry, so absence is checked first,
  // and the total is taken from `ports`.
  std::map<std::string, SurveyedPort> by;
  for (const SurveyedPort& p : ports) by[p.device] = p;

  EXPECT_EQ(by.count(sys.Dev("ttyUSB1")), 0u) << "a device gone since it was listed is left out";
  ASSERT_EQ(ports.size(), 6u);
  // Its driver entry would have made it free, so this state can only come from the console list.
  EXPECT_EQ(by[sys.Dev("ttyS0")].state, PortState::kConsole);
  EXPECT_EQ(by[sys.Dev("ttyS0")].portName, "COM1");
  EXPECT_EQ(by[sys.Dev("ttyS1")].state, PortState::kBusy);
  EXPECT_EQ(by[sys.Dev("ttyS1")].holder, (PortHolder{4242, "ModemManager", false}));
  EXPECT_EQ(by[sys.Dev("ttyS2")].state, PortState::kNotPermitted);
  // It opens without refusal but takes no rate, which is a different state from busy or not
  // permitted.
  EXPECT_EQ(by[sys.Dev("ttyS3")].state, PortState::kUnusable);
  EXPECT_EQ(by[sys.Dev("ttyUSB0")].state, PortState::kFree);
  EXPECT_EQ(by[sys.Dev("ttyUSB0")].rateMask, kAllFlags);
  EXPECT_EQ(by[sys.Dev("ttyUSB2")].rateMask,
            BAUD_38400 | BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400);
  for (const std::string& device : opened) {
    EXPECT_NE(device, sys.Dev("ttyS0")) << "the console was opened";
  }
  // Seven devices less the console. ttyUSB1 counts here, as only the attempt to open it shows that
  // it is gone, while the six reported ports include the console instead.
  EXPECT_EQ(opened.size(), 6u);
}

}  // namespace
}  // namespace selkin
