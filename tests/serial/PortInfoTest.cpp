/*
 * Checks how a port is described from sysfs, using a throwaway directory tree in place of /sys.
 * FakeSysfs builds the links and attribute files, and the functions under test receive its root as
 * a parameter. DescribePortDevice reads the tree into a PortDeviceInfo, which PortDescription
 * turns into one line and PortDeviceLines into the lines below it; PortTooltipText joins the two.
 * The tests of wording alone fill in the PortDeviceInfo by hand and need no tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "serial/PortDetails.h"
#include "serial/PortInfo.h"
#include "serial/PortUsers.h"

namespace selkin {
namespace {

namespace fs = std::filesystem;

// A small copy of the sysfs layout: class entries are links into the device
// tree, a terminal's "device" links to its parent device, "driver" to the driver.
class FakeSysfs {
 public:
  FakeSysfs() {
    // mkdtemp replaces the X's in the buffer it is given, so the pattern has to be a writable
    // string, and the result is a directory of this object's own.
    std::string pattern = (fs::temp_directory_path() / "selkin-sysfs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~FakeSysfs() {
    // The overload with an error code is used so that a failed cleanup can't throw out of the
    // destructor. Links in the tree are removed, not followed.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  const fs::path& root() const { return root_; }

  // A terminal `name` under `deviceDir` (relative to devices/), bound to `driver`.
  void AddTerminal(const std::string& name, const std::string& deviceDir,
                   const std::string& driver) {
    // For "ttyS0" under "platform/serial8250" the terminal's directory is
    // devices/platform/serial8250/tty/ttyS0, and class/tty/ttyS0 links to it. Adding the same
    // terminal twice throws, as its links already exist.
    const fs::path device = root_ / "devices" / deviceDir;
    fs::create_directories(device / "tty" / name);
    fs::create_directories(root_ / "bus" / "drivers" / driver);
    // Link targets are relative to the directory that holds the link, as in the real sysfs. The
    // directories are created first so that both ends exist when the relative path is worked out.
    fs::create_directory_symlink(fs::relative(root_ / "bus" / "drivers" / driver, device),
                                 device / "driver");
    // This target comes out as "../..", from tty/NAME back up to the device directory.
    fs::create_directory_symlink(fs::relative(device, device / "tty" / name),
                                 device / "tty" / name / "device");
    // Has to exist before the class link is made in it.
    fs::create_directories(root_ / "class" / "tty");
    fs::create_directory_symlink(fs::relative(device / "tty" / name, root_ / "class" / "tty"),
                                 root_ / "class" / "tty" / name);
  }
  // The path is relative to devices/, like deviceDir above, and missing parent directories are
  // created.
  void AddFile(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / "devices" / path).parent_path());
    std::ofstream(root_ / "devices" / path) << text;
  }

 private:
  fs::path root_;
};

TEST(PortInfoTest, DescribesWhatSysfsKnowsAndToleratesWhatIsMissing) {
  FakeSysfs sysfs;
  const std::string usb = "pci0000:00/0000:00:14.0/usb1/";
  // The USB strings sit in 1-2, two levels above this terminal's device directory, but one level
  // above it for ttyACM0 below. The lookup therefore has to climb the tree and can't count on a
  // fixed depth.
  sysfs.AddTerminal("ttyUSB0", usb + "1-2/1-2:1.0/ttyUSB0", "ftdi_sio");
  sysfs.AddFile(usb + "1-2/idVendor", "0403\n");
  sysfs.AddFile(usb + "1-2/idProduct", "6001\n");
  sysfs.AddFile(usb + "1-2/manufacturer", "FTDI\n");
  sysfs.AddFile(usb + "1-2/product", "FT232R USB UART\n");
  sysfs.AddTerminal("ttyACM0", usb + "1-3/1-3:1.0", "cdc_acm");
  // The product id below contains an escape character, so the whole usbId stays empty though the
  // vendor id is good. It is written in two pieces because "\x1b4" would be read as a single hex
  // escape.
  sysfs.AddFile(usb + "1-3/idVendor", "1234\n");
  // No id: none is made up.
  sysfs.AddFile(usb + "1-3/idProduct", std::string("12\x1b") + "4\n");
  // The escape character comes out as "?", giving "Acme?[2J", so a device can't send control
  // sequences to the user's terminal.
  sysfs.AddFile(usb + "1-3/manufacturer", "Acme\x1b[2J\n");  // descriptors are untrusted
  // Surrounding blanks are trimmed, leaving "Modem".
  sysfs.AddFile(usb + "1-3/product", "  Modem \n");
  sysfs.AddTerminal("ttyS0", "platform/serial8250", "serial8250");
  sysfs.AddTerminal("ttyUSB1", usb + "1-4/1-4:1.0/ttyUSB1", "pl2303");  // no strings

  struct Row {
    const char* device;
    PortDeviceInfo info;
    const char* line;
  };
  PortDeviceInfo ftdi{"/dev/ttyUSB0", "ftdi_sio", "FTDI", "FT232R USB UART"};
  // Set for this row alone. The other rows keep the default, and the comparison below expects no
  // id for them.
  ftdi.usbId = "0403:6001";
  const Row rows[] = {
      {"/dev/ttyUSB0", ftdi, "/dev/ttyUSB0 - FTDI FT232R USB UART (ftdi_sio)"},
      {"/dev/ttyACM0",
       {"/dev/ttyACM0", "cdc_acm", "Acme?[2J", "Modem"},
       "/dev/ttyACM0 - Acme?[2J Modem (cdc_acm)"},
      {"/dev/ttyS0", {"/dev/ttyS0", "serial8250", "", ""}, "/dev/ttyS0 (serial8250)"},
      {"/dev/ttyUSB1", {"/dev/ttyUSB1", "pl2303", "", ""}, "/dev/ttyUSB1 (pl2303)"},
      {"/dev/ttyS3", {"/dev/ttyS3", "", "", ""}, "/dev/ttyS3"},
      {"/dev/..", {"/dev/..", "", "", ""}, "/dev/.."},
      {"", {"", "", "", ""}, ""},
  };
  // The last three rows have no entry in the tree: an unknown port, "..", which must not be
  // followed out of class/tty, and an empty name. Each gives back the device text and nothing
  // more.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.device);
    const PortDeviceInfo info = DescribePortDevice(row.device, sysfs.root().string());
    EXPECT_EQ(info.device, row.info.device);
    EXPECT_EQ(info.driver, row.info.driver);
    EXPECT_EQ(info.manufacturer, row.info.manufacturer);
    EXPECT_EQ(info.product, row.info.product);
    EXPECT_EQ(info.usbId, row.info.usbId);
    EXPECT_EQ(PortDescription(info), row.line);
  }
  // A sysfs root that doesn't exist gives empty fields, not an exception.
  EXPECT_EQ(DescribePortDevice("/dev/ttyUSB0", (sysfs.root() / "absent").string()).driver, "");
}

// An FTDI adapter's port says how long the adapter holds received bytes.
TEST(PortInfoTest, ReadsAnAdaptersLatencyTimerWhereItHasOne) {
  // The value -1 stands for "no timer known". It is expected for a missing file, for text that is
  // no number, for an empty line, and for numbers out of range such as 256 and -1, while 0 is a
  // valid reading.
  FakeSysfs sysfs;
  const std::string usb = "pci0000:00/0000:00:14.0/usb1/";
  const struct {
    const char* name;
    const char* timer;  // nullptr: no latency_timer file
    int ms;
  } rows[] = {
      {"ttyUSB0", "16\n", 16},  {"ttyUSB1", "1\n", 1},    {"ttyUSB2", "0", 0},
      {"ttyUSB3", nullptr, -1}, {"ttyUSB4", "abc\n", -1}, {"ttyUSB5", "256\n", -1},
      {"ttyUSB6", "-1\n", -1},  {"ttyUSB7", "\n", -1},
  };
  int port = 0;
  for (const auto& row : rows) {
    // The counter gives each adapter a USB directory of its own: ttyUSB0 goes under 1-1, ttyUSB1
    // under 1-2.
    const std::string dir = usb + "1-" + std::to_string(++port) + "/1-1:1.0/" + row.name;
    sysfs.AddTerminal(row.name, dir, "ftdi_sio");
    if (row.timer != nullptr) sysfs.AddFile(dir + "/latency_timer", row.timer);
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string device = std::string("/dev/") + row.name;
    EXPECT_EQ(DescribePortDevice(device, sysfs.root().string()).latencyTimerMs, row.ms);
    const std::string file = LatencyTimerFile(device, sysfs.root().string());
    // The path depends on the file being there, not on its content: ttyUSB4 holds "abc" and reads
    // as -1, yet its file is still named.
    if (row.timer != nullptr) {
      EXPECT_EQ(file, (sysfs.root() / "class/tty" / row.name / "device/latency_timer").string());
    } else {
      EXPECT_EQ(file, "");
    }
  }
  EXPECT_EQ(LatencyTimerFile("/dev/ttyUSB0", (sysfs.root() / "absent").string()), "");
  EXPECT_EQ(LatencyTimerFile("", sysfs.root().string()), "");
}

TEST(PortInfoTest, DescriptionDoesNotRepeatTheMaker) {
  // The product already starts with the maker's name, so the maker is left out. In the second case
  // the maker and driver are empty, and neither a stray blank nor empty brackets remain.
  EXPECT_EQ(PortDescription({"/dev/ttyUSB2", "cp210x", "Silicon Labs", "Silicon Labs CP2102"}),
            "/dev/ttyUSB2 - Silicon Labs CP2102 (cp210x)");
  EXPECT_EQ(PortDescription({"/dev/ttyUSB3", "", "", "USB Serial"}), "/dev/ttyUSB3 - USB Serial");
}

// Below a port's description line, the port list and the tooltip say the
// links to it, the adapter's timer and the UART's FIFO trigger.
TEST(PortInfoTest, DeviceLinesTellLinksTimerAndTrigger) {
  // The last three values are the latency timer, the FIFO trigger and whether the trigger may be
  // lowered. A -1 suppresses its line, so this port shows a timer and no trigger, and the UART
  // below the reverse.
  PortDeviceInfo ftdi{"/dev/ttyUSB0", "ftdi_sio", "FTDI", "FT232R", 16, -1, false};
  EXPECT_EQ(PortDeviceLines(ftdi, {"/dev/serial/by-id/usb-FTDI-if00", "/dev/serial/by-path/p0"}),
            (std::vector<std::string>{"also /dev/serial/by-id/usb-FTDI-if00",
                                      "also /dev/serial/by-path/p0", "latency timer: 16 ms"}));
  PortDeviceInfo uart{"/dev/ttyS1", "serial8250", "", "", -1, 8, true};
  EXPECT_EQ(PortDeviceLines(uart, {}),
            std::vector<std::string>{"receive FIFO trigger: 8 bytes, lowered to 1 for an update"});
  // Without the right to lower the trigger, the line explains the cost and gives the command. Its
  // path is built from the sysfs root passed in, and that root need not exist.
  uart.receiveTriggerSettable = false;
  EXPECT_EQ(PortDeviceLines(uart, {}, "/nonexistent/sys"),
            std::vector<std::string>{
                "receive FIFO trigger: 8 bytes; you may not lower it, so an update's answers each "
                "wait 4 character times (echo 1 | sudo tee "
                "/nonexistent/sys/class/tty/ttyS1/rx_trig_bytes)"});
  // At 1 byte there is nothing left to lower, so the advice disappears even though the trigger
  // still can't be set.
  uart.receiveTriggerBytes = 1;
  EXPECT_EQ(PortDeviceLines(uart, {}), std::vector<std::string>{"receive FIFO trigger: 1 byte"});
  // A PortDeviceInfo with only its device name set yields no lines, so the defaults count as
  // unknown.
  PortDeviceInfo pty;
  pty.device = "/dev/pts/3";
  EXPECT_TRUE(PortDeviceLines(pty, {}).empty());
}

// The window's tooltip of a port: what the port list shows of it.
TEST(PortInfoTest, TheTooltipSaysWhatThePortListSays) {
  FakeSysfs sysfs;
  const std::string usb = "pci0000:00/0000:00:14.0/usb1/";
  sysfs.AddTerminal("ttyUSB0", usb + "1-2/1-2:1.0/ttyUSB0", "ftdi_sio");
  sysfs.AddFile(usb + "1-2/idVendor", "0403\n");
  sysfs.AddFile(usb + "1-2/manufacturer", "FTDI\n");
  sysfs.AddFile(usb + "1-2/product", "FT232R USB UART\n");
  sysfs.AddFile(usb + "1-2/1-2:1.0/ttyUSB0/latency_timer", "16\n");
  // The device directory lies inside the fake tree, so one cleanup removes both. An empty plain
  // file takes the place of the device node, and its name ties it to the class/tty entry.
  const fs::path dev = sysfs.root() / "dev";
  fs::create_directories(dev / "serial/by-id");
  std::ofstream(dev / "ttyUSB0") << "";
  // Resolved from serial/by-id, the target leads two levels up to dev/ttyUSB0, which is how the
  // link is recognised as an alias of the port.
  fs::create_symlink("../../ttyUSB0", dev / "serial/by-id/usb-FTDI_FT232R-if00-port0");
  SystemPlaces places;
  places.sysRoot = sysfs.root().string();
  places.devRoot = dev.string();
  const std::string device = (dev / "ttyUSB0").string();
  // The description comes first, then the link and the timer, separated by newlines with none at
  // the end. The port appears under the path passed in, not as /dev/ttyUSB0.
  EXPECT_EQ(PortTooltipText(device, places),
            device + " - FTDI FT232R USB UART (ftdi_sio)\nalso " +
                (dev / "serial/by-id/usb-FTDI_FT232R-if00-port0").string() +
                "\nlatency timer: 16 ms");
}

}  // namespace
}  // namespace selkin
