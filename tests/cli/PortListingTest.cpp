// What `selkin-flash --list` prints for the ports the survey finds: every
// one, in the survey's order, with its device and its state, and what to do
// about a state where something helps; and why none is usable when none is.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options/CliOptions.h"
#include "cli/port/PortListing.h"
#include "cli/record/JsonRecord.h"
#include "serial/PortTables.h"

namespace selkin {
namespace {

// One bit for each rate, from 115200 down to 2400. The listing prints the rates of a mask from
// highest to lowest.
constexpr std::uint32_t kAllRates =
    BAUD_115200 | BAUD_57600 | BAUD_38400 | BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400;

// Makes a port as the survey would report it. Holder and open failure default to none; the rate
// mask and the aliases keep their own defaults, and a test that needs them sets them afterwards.
SurveyedPort Port(const char* name, const char* device, PortState state, PortHolder holder = {},
                  PortOpenFailure why = PortOpenFailure::kNone) {
  SurveyedPort p;
  p.portName = name;
  p.device = device;
  p.state = state;
  p.holder = std::move(holder);
  p.openFailure = why;
  return p;
}

// A system on paper: what it says of each device, and who may open it.
struct PaperSystem {
  // Both maps are keyed by device path, such as "/dev/ttyUSB0", not by COM name.
  std::map<std::string, PortDeviceInfo> devices;
  std::map<std::string, DeviceAccess> access;

  // The two functions hold a pointer to this object and read its maps when called. The PaperSystem
  // must therefore outlive the ListingSystem, and entries added after this call are still seen.
  ListingSystem System() const {
    ListingSystem system;
    system.describe = [this](const std::string& d) {
      const auto it = devices.find(d);
      // A device not in the map gets a default description, which the listing shows as the bare
      // path. The lookup uses find because operator[] would insert an entry and cannot be used in
      // a const method.
      PortDeviceInfo info = it != devices.end() ? it->second : PortDeviceInfo{};
      // The path is filled in from the question, which is why the tests' entries leave their first
      // field empty.
      info.device = d;
      return info;
    };
    system.access = [this](const std::string& d) {
      const auto it = access.find(d);
      // An unknown device gets default access details instead of failing, so a test states only
      // the owners and groups it checks.
      return it != access.end() ? it->second : DeviceAccess{};
    };
    return system;
  }
};

TEST(PortListingTest, EveryPortWithItsStateAndWhatToDoAboutIt) {
  // Given a name before the list because its rates and link have to be set after Port has built
  // it; the same goes for slow.
  SurveyedPort free = Port("COM5", "/dev/ttyUSB0", PortState::kFree);
  free.rateMask = kAllRates;
  free.aliases = {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"};
  SurveyedPort slow = Port("COM12", "/dev/ttyUSB7", PortState::kFree);
  // Only the three lowest rates, so the line must read "9600 4800 2400": the rates come from the
  // port's mask, not from a fixed list.
  slow.rateMask = BAUD_9600 | BAUD_4800 | BAUD_2400;
  // The busy rows differ in what is known of the holder: a name and pid, a lock file, a pid
  // without a name ("process 4321") and nothing at all ("another program"). The last three have no
  // COM name and must still be listed.
  const std::vector<SurveyedPort> ports = {
      Port("COM1", "/dev/ttyS0", PortState::kConsole),
      Port("COM3", "/dev/ttyS2", PortState::kBusy, {704, "ModemManager", false},
           PortOpenFailure::kBusy),
      Port("COM4", "/dev/ttyS3", PortState::kBusy, {999, "minicom", true}, PortOpenFailure::kBusy),
      free,
      Port("COM6", "/dev/ttyUSB1", PortState::kBusy, {1234, "brltty", false},
           PortOpenFailure::kBusy),
      Port("COM7", "/dev/ttyUSB2", PortState::kNotPermitted, {}, PortOpenFailure::kNotPermitted),
      Port("COM8", "/dev/ttyUSB3", PortState::kBusy, {4321, "", false}, PortOpenFailure::kBusy),
      slow,
      Port("COM13", "/dev/ttyACM0", PortState::kNotPermitted, {}, PortOpenFailure::kNotPermitted),
      Port("", "/dev/ttyAMA0", PortState::kUnusable),
      Port("", "/dev/ttyS4", PortState::kBusy, {}, PortOpenFailure::kBusy),
      Port("", "/dev/ttyS5", PortState::kUnusable, {}, PortOpenFailure::kNotSerial),
  };
  PaperSystem paper;
  paper.devices["/dev/ttyS0"].driver = "serial";
  // After the empty path come driver, maker, product and latency timer. A timer of 16 gives the
  // line "latency timer: 16 ms", while -1, as for /dev/ttyUSB1 below, gives no such line.
  paper.devices["/dev/ttyUSB0"] = {"", "ftdi_sio", "FTDI", "FT232R USB UART", 16, -1, false};
  paper.devices["/dev/ttyUSB1"] = {"", "ch341-uart", "", "USB Serial", -1, -1, false};
  paper.devices["/dev/ttyAMA0"].driver = "uart-pl011";
  // With a group to join, the listing names it and tells how to join it. The empty group of
  // /dev/ttyACM0 gives "only root may" and no advice, as there is no group to add the user to.
  paper.access["/dev/ttyUSB2"] = {"root", "dialout"};
  paper.access["/dev/ttyACM0"] = {"root", ""};

  std::ostringstream out;
  std::ostringstream err;
  // The null pointer stands for no record: the lines are printed all the same.
  const ListingEnd end = ListPorts(ports, out, err, nullptr, paper.System());
  // One free port is enough for status 0, and here there are two. The closing text and the error
  // stream then stay empty, however many other ports cannot be used.
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.text, "");
  EXPECT_EQ(err.str(), "");
  // The whole output is compared, so order and spacing count. Names are padded to the longest,
  // COM12, which puts two spaces after COM1; ports without a name start with their path instead of
  // an empty column. The advice also depends on the holder's program: ModemManager and brltty have
  // their own, minicom gets the general one.
  EXPECT_EQ(
      out.str(),
      "COM1  /dev/ttyS0 (serial)\n"
      "      console: the kernel's console is on it; never probed\n"
      "COM3  /dev/ttyS2\n"
      "      busy: ModemManager (pid 704) has it open\n"
      "      Stop it while you update (sudo systemctl stop ModemManager).\n"
      "COM4  /dev/ttyS3\n"
      "      busy: minicom (pid 999) holds it by its lock file\n"
      "      Close that program and try again.\n"
      "COM5  /dev/ttyUSB0 - FTDI FT232R USB UART (ftdi_sio)\n"
      "      free, rates: 115200 57600 38400 19200 9600 4800 2400\n"
      "      also /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0\n"
      "      latency timer: 16 ms\n"
      "COM6  /dev/ttyUSB1 - USB Serial (ch341-uart)\n"
      "      busy: brltty (pid 1234) has it open\n"
      "      It takes USB serial adapters for Braille displays: unless you use one, remove "
      "it (sudo apt remove brltty).\n"
      "COM7  /dev/ttyUSB2\n"
      "      not permitted: you may not open it (only root and the dialout group may)\n"
      "      Add your user to the dialout group (sudo usermod -aG dialout $USER), then log out "
      "and in again.\n"
      "COM8  /dev/ttyUSB3\n"
      "      busy: process 4321 has it open\n"
      "      Close that program and try again.\n"
      "COM12 /dev/ttyUSB7\n"
      "      free, rates: 9600 4800 2400\n"
      "COM13 /dev/ttyACM0\n"
      "      not permitted: you may not open it (only root may)\n"
      "/dev/ttyAMA0 (uart-pl011)\n"
      "      unusable: it takes none of the rates 115200 to 2400 with 8 data bits, no "
      "parity and one stop bit\n"
      "/dev/ttyS4\n"
      "      busy: another program holds it\n"
      "      Close the program that holds it and try again.\n"
      "/dev/ttyS5\n"
      "      unusable: it is no serial device\n");
}

// A login's port: never probed, and on Linux how to free it.
TEST(PortListingTest, ALoginsPortSaysHowToStopTheLogin) {
  const std::vector<SurveyedPort> ports = {
      Port("COM2", "/dev/ttyS1", PortState::kLogin, {812, "agetty", false})};
  std::ostringstream out;
  std::ostringstream err;
  PaperSystem paper;
  // A login's port does not count as free, and it is the only one, so the status is that of a run
  // that started nothing.
  EXPECT_EQ(ListPorts(ports, out, err, nullptr, paper.System()).status, kExitNotStarted);
  std::string want =
      "COM2  /dev/ttyS1\n"
      "      login: agetty (pid 812) has it as its terminal; never probed\n";
  // The systemctl advice is expected only where ports have POSIX names. Its unit is made from the
  // last part of the device path: /dev/ttyS1 gives serial-getty@ttyS1.
  if (NativePortSyntax() == PortSyntax::kPosix) {
    want +=
        "      To use it for the radio, stop the login first (sudo systemctl stop "
        "serial-getty@ttyS1).\n";
  }
  EXPECT_EQ(out.str(), want);
}

// No free port: the window's words, then why, on the error stream; the exit
// status of a run that started nothing.
TEST(PortListingTest, WithoutAFreePortItSaysWhyNone) {
  const SurveyedPort refused =
      Port("COM5", "/dev/ttyUSB0", PortState::kNotPermitted, {}, PortOpenFailure::kNotPermitted);
  const SurveyedPort refusedToo =
      Port("COM6", "/dev/ttyUSB1", PortState::kNotPermitted, {}, PortOpenFailure::kNotPermitted);
  PaperSystem paper;
  // Both devices belong to the same group, so a single piece of advice can serve the two ports
  // together.
  paper.access["/dev/ttyUSB0"] = {"root", "dialout"};
  paper.access["/dev/ttyUSB1"] = {"root", "dialout"};
  // With an empty list the reason depends on the platform the test runs on, so the expected text
  // is chosen the same way; the other reasons are the same on both.
  const std::string none =
      NativePortSyntax() == PortSyntax::kWindows
          ? "None of COM1 to COM16 exists: plug in the USB serial adapter, or look for the port "
            "under Ports (COM & LPT) in Device Manager."
          : "The system has no serial port: plug in the USB serial adapter, or check that the "
            "computer's own serial port is enabled.";
  struct Case {
    std::vector<SurveyedPort> ports;
    std::string reason;
  };
  // When all ports are refused the reason becomes advice, and a single port gets its own wording.
  // In the mixed case COM3 and COM4 make "2 are busy", and the refused port, the console and the
  // unusable one count 1 each, which adds up to the 5 listed.
  const Case cases[] = {
      {{}, none},
      // Every port refused to this user: the dialout advice, not "no ports" alone.
      {{refused, refusedToo},
       "You may not open any of the 2 ports listed: add your user to the dialout group (sudo "
       "usermod -aG dialout $USER), then log out and in again."},
      {{refused},
       "You may not open the port listed: add your user to the dialout group (sudo usermod "
       "-aG dialout $USER), then log out and in again."},
      {{Port("COM1", "/dev/ttyS0", PortState::kConsole), refused,
        Port("COM3", "/dev/ttyS2", PortState::kBusy, {704, "ModemManager", false}),
        Port("COM4", "/dev/ttyS3", PortState::kBusy), Port("", "/dev/ttyS4", PortState::kUnusable)},
       "None of the 5 ports listed is free: 2 are busy, 1 you may not open, 1 is the kernel's "
       "console and 1 is unusable."},
      {{Port("COM2", "/dev/ttyS1", PortState::kLogin)},
       "The port listed is not free: it is a login's."},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    const ListingEnd end = ListPorts(c.ports, out, err, nullptr, paper.System());
    EXPECT_EQ(end.status, kExitNotStarted);
    // The same two sentences are expected in two forms: on separate lines on the error stream, and
    // joined by a space in the returned text.
    EXPECT_EQ(err.str(), "There are no serial ports available.\n" + c.reason + "\n");
    EXPECT_EQ(end.text, "There are no serial ports available. " + c.reason);
  }
}

// The record carries what the lines say: the state, who holds the port, the
// links to it, its rates, as one event a port.
TEST(PortListingTest, TheRecordHasAnEventForEveryPort) {
  SurveyedPort free = Port("COM5", "/dev/ttyUSB0", PortState::kFree);
  // Without the two highest rates, so that both the text and the array of numbers in the record
  // must start at 38400.
  free.rateMask = BAUD_38400 | BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400;
  // The byte 0xFF cannot occur in UTF-8, so this link cannot be written as a plain JSON string.
  free.aliases = {"/dev/serial/by-id/usb-\xff-port0"};
  const std::vector<SurveyedPort> ports = {
      Port("COM3", "/dev/ttyS2", PortState::kBusy, {704, "ModemManager", false},
           PortOpenFailure::kBusy),
      Port("", "/dev/ttyS4", PortState::kBusy, {999, "minicom", true}, PortOpenFailure::kBusy),
      free};
  PaperSystem paper;
  paper.devices["/dev/ttyUSB0"] = {"", "ftdi_sio", "FTDI", "FT232R", 16, -1, false};
  // Here the latency timer is -1 and the receive trigger 8: the record writes the first as null
  // and the second as a number, where the printed lines would simply leave an unknown timer out.
  paper.devices["/dev/ttyS2"] = {"", "serial", "", "", -1, 8, false};
  std::ostringstream out;
  std::ostringstream err;
  std::ostringstream json;
  JsonRecord record(json, err, "");
  EXPECT_EQ(ListPorts(ports, out, err, &record, paper.System()).status, 0);
  // Finish comes before the text is read, so that the checks see the record as it stands once
  // closed.
  record.Finish(OutputPatience{});
  const std::string lines = json.str();
  // The label under "port" adds the device path to the COM name except on Windows, while "name"
  // and "device" hold the two parts separately on both.
  const std::string label =
      NativePortSyntax() == PortSyntax::kWindows ? "COM3" : "COM3 (/dev/ttyS2)";
  // Searching for a part leaves open what stands before "port" in the line, but from there to the
  // closing brace the order and the values of the fields are fixed.
  EXPECT_NE(lines.find("\"port\":\"" + label +
                       "\",\"name\":\"COM3\",\"device\":\"/dev/ttyS2\",\"description\":\"/dev/"
                       "ttyS2 (serial)\",\"aliases\":[],\"state\":\"busy\",\"text\":\"busy: "
                       "ModemManager (pid 704) has it open\",\"advice\":\"Stop it while you update "
                       "(sudo systemctl stop ModemManager).\",\"holder\":{\"pid\":704,\"program\":"
                       "\"ModemManager\",\"viaLockFile\":false},\"openFailure\":\"busy\","
                       "\"rates\":[],\"latencyTimerMs\":null,\"receiveTriggerBytes\":8,"
                       "\"receiveTriggerSettable\":false}"),
            std::string::npos)
      << lines;
  // A port without a COM name is labelled by its path, and its name is null rather than an empty
  // string.
  EXPECT_NE(lines.find("\"port\":\"/dev/ttyS4\",\"name\":null,"), std::string::npos) << lines;
  // The lock file is told apart by a flag of its own, so a reader of the record need not take it
  // from the wording of the text.
  EXPECT_NE(lines.find("\"holder\":{\"pid\":999,\"program\":\"minicom\",\"viaLockFile\":true}"),
            std::string::npos)
      << lines;
  // A link whose name is no UTF-8 keeps its bytes.
  EXPECT_NE(lines.find("\"aliases\":[{\"bytes\":\"L2Rldi9zZXJpYWwvYnktaWQvdXNiLf8tcG9ydDA=\"}],"
                       "\"state\":\"free\",\"text\":\"free, rates: 38400 19200 9600 4800 2400\","
                       "\"advice\":null,\"holder\":null,\"openFailure\":null,\"rates\":[38400,"
                       "19200,9600,4800,2400],\"latencyTimerMs\":16,"),
            std::string::npos)
      << lines;
}

}  // namespace
}  // namespace selkin
