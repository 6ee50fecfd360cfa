/*
 * Turns a survey of serial ports into a listing for people and, when a record is given, into one
 * JSON event per port. ListPorts goes through the ports in order, asks the ListingSystem about
 * each device and lets StateWordsFor choose the state line and the advice. The same words go to
 * the stream and to Record, so the two agree. When no port is free, NoUsablePortReason counts the
 * states and makes one sentence of them, which also ends up in the returned text. Nothing is kept
 * between calls.
 */
#include "cli/port/PortListing.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "cli/options/CliOptions.h"
#include "cli/port/PortNaming.h"
#include "cli/record/JsonLines.h"
#include "cli/record/JsonRecord.h"
#include "cli/record/JsonRunEvents.h"
#include "cli/run/PortOutcome.h"
#include "cli/run/RunOutcome.h"
#include "cli/terminal/PrintableText.h"
#include "serial/PortDetails.h"
#include "serial/PortDiscovery.h"
#include "words/DialogTexts.h"

namespace selkin {
namespace {

// As wide as the column Head pads a COM name to, so the lines below a port begin under its
// description.
constexpr const char* kIndent = "      ";

// The switch has no default, so a compiler can warn when a new state lacks its word; the return
// after it serves a value outside the enumeration.
const char* StateName(PortState state) {
  switch (state) {
    case PortState::kFree:
      return "free";
    case PortState::kBusy:
      return "busy";
    case PortState::kNotPermitted:
      return "notPermitted";
    case PortState::kConsole:
      return "console";
    case PortState::kLogin:
      return "login";
    case PortState::kUnusable:
      return "unusable";
  }
  return "unusable";
}

// "ModemManager (pid 704)", "process 704", "" where nobody is known.
std::string HolderName(const PortHolder& holder) {
  if (!holder.Known()) return "";
  const std::string pid = std::to_string(holder.pid);
  if (holder.program.empty()) return "process " + pid;
  // The program's name comes from outside, so it is escaped before it reaches a terminal.
  return PrintableText(holder.program) + " (pid " + pid + ")";
}

std::string RateText(std::uint32_t mask) {
  std::string text;
  for (const std::string& rate : RateNamesOf(mask)) {
    if (!text.empty()) text += ' ';
    text += rate;
  }
  return text;
}

// The services that take serial ports on their own, and how to stop them.
std::string BusyAdvice(const PortHolder& holder) {
  // Program names are compared whole and with their case; any other known holder gets the general
  // advice further down.
  if (holder.program == "ModemManager") {
    return "Stop it while you update (sudo systemctl stop ModemManager).";
  }
  if (holder.program == "brltty") {
    return "It takes USB serial adapters for Braille displays: unless you use one, remove it "
           "(sudo apt remove brltty).";
  }
  if (holder.Known()) return "Close that program and try again.";
  return "Close the program that holds it and try again.";
}

// An empty result means there is no group to join. NoUsablePortReason relies on that to end its
// sentence without a colon and advice.
std::string NotPermittedAdvice(const DeviceAccess& access) {
  if (!access.group.empty()) {
    return "Add your user to the " + access.group + " group (sudo usermod -aG " + access.group +
           " $USER), then log out and in again.";
  }
  return "";
}

std::string UnusableText(PortOpenFailure why) {
  switch (why) {
    case PortOpenFailure::kNotSerial:
      return "unusable: it is no serial device";
    case PortOpenFailure::kSettingsRefused:
      return "unusable: it refused the line settings (8 data bits, no parity, one stop bit, no "
             "flow control)";
    // No open failure was noted here, so what makes the port unusable is that it took none of the
    // rates.
    case PortOpenFailure::kNone:
      return "unusable: it takes none of the rates 115200 to 2400 with 8 data bits, no parity "
             "and one stop bit";
    default:
      return "unusable: it could not be opened";
  }
}

// "COM5  " before the description, or nothing for a port without a COM name
// (its device begins the line).
std::string Head(const SurveyedPort& port) {
  if (port.portName.empty()) return "";
  // The column is six wide: "COM5" gets two spaces after it, "COM16" one. The buffer holds 15
  // characters and the terminator, and snprintf would cut a longer name.
  char head[16];
  std::snprintf(head, sizeof head, "%-6s", port.portName.c_str());
  return head;
}

std::string Label(const SurveyedPort& port) {
  if (port.portName.empty()) return port.device;
  // With no path or name given by a user, the label falls back to the plain form: "COM1
  // (/dev/ttyS0)" on POSIX for that device, "COM1" on Windows.
  return RawPortLabelFor({port.portName, "", ""}, port.device);
}

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A field without a value is written as null rather than left out, so a reader finds the same keys
// in each port event.
void Record(JsonRecord& record, const SurveyedPort& port, const PortDeviceInfo& info,
            const PortStateWords& words) {
  record.Emit("port", [&](JsonLine& line) {
    line.OutsideText("port", Label(port));
    if (port.portName.empty()) {
      line.Null("name");
    } else {
      line.Text("name", port.portName);
    }
    line.OutsideText("device", port.device).OutsideText("description", PortDescription(info));
    std::string aliases = "[";
    for (const std::string& alias : port.aliases) {
      // The opening bracket is one character, so a longer text means an alias is already in it and
      // a comma is due.
      if (aliases.size() > 1) aliases += ',';
      aliases += JsonOutsideText(alias);
    }
    line.Raw("aliases", aliases + "]");
    line.Text("state", StateName(port.state)).Text("text", words.text);
    if (words.advice.empty()) {
      line.Null("advice");
    } else {
      line.Text("advice", words.advice);
    }
    if (port.holder.Known()) {
      JsonLine holder;
      holder.Integer("pid", port.holder.pid);
      if (port.holder.program.empty()) {
        holder.Null("program");
      } else {
        holder.OutsideText("program", port.holder.program);
      }
      holder.Boolean("viaLockFile", port.holder.fromLockFile);
      line.Raw("holder", holder.Object());
    } else {
      line.Null("holder");
    }
    if (const char* why = OpenFailureName(port.openFailure)) {
      line.Text("openFailure", why);
    } else {
      line.Null("openFailure");
    }
    // Only a free port passes its mask on; in any other state 0 goes in, whatever the survey left
    // in the mask.
    line.Raw("rates", JsonRates(port.state == PortState::kFree ? port.rateMask : 0));
    // A negative number stands for "not known" and becomes null; 0 is kept as a value. The receive
    // trigger below follows the same rule.
    if (info.latencyTimerMs >= 0) {
      line.Integer("latencyTimerMs", info.latencyTimerMs);
    } else {
      line.Null("latencyTimerMs");
    }
    if (info.receiveTriggerBytes >= 0) {
      line.Integer("receiveTriggerBytes", info.receiveTriggerBytes);
    } else {
      line.Null("receiveTriggerBytes");
    }
    line.Boolean("receiveTriggerSettable", info.receiveTriggerSettable);
  });
}

}  // namespace

// `access` is read only for a port that is not permitted, so callers may pass an empty one for the
// other states.
PortStateWords StateWordsFor(const SurveyedPort& port, const DeviceAccess& access) {
  const std::string holder = HolderName(port.holder);
  switch (port.state) {
    case PortState::kFree:
      return {"free, rates: " + RateText(port.rateMask), ""};
    case PortState::kBusy:
      if (holder.empty()) return {"busy: another program holds it", BusyAdvice(port.holder)};
      if (port.holder.fromLockFile) {
        return {"busy: " + holder + " holds it by its lock file", BusyAdvice(port.holder)};
      }
      return {"busy: " + holder + " has it open", BusyAdvice(port.holder)};
    case PortState::kNotPermitted: {
      // With owner "root" and group "dialout" the text ends in "(only root and the dialout group
      // may)"; without a group it ends in "(only root may)". If neither is known, the parenthesis
      // is left out.
      std::string text = "not permitted: you may not open it";
      if (!access.group.empty()) {
        text += " (only " + (access.owner.empty() ? std::string("its owner") : access.owner) +
                " and the " + access.group + " group may)";
      } else if (!access.owner.empty()) {
        text += " (only " + access.owner + " may)";
      }
      return {text, NotPermittedAdvice(access)};
    }
    case PortState::kConsole:
      return {"console: the kernel's console is on it; never probed", ""};
    case PortState::kLogin: {
      std::string text = "login: ";
      text += holder.empty() ? "a login" : holder;
      text += " has it as its terminal; never probed";
      const std::string name = TerminalNameOf(port.device);
      // The advice has to name the systemd unit of this terminal, for ttyS0 serial-getty@ttyS0.
      // Without a terminal name there is no unit to name, so the advice stays empty.
      return {text, name.empty() ? ""
                                 : "To use it for the radio, stop the login first (sudo "
                                   "systemctl stop serial-getty@" +
                                       PrintableText(name) + ")."};
    }
    case PortState::kUnusable:
      return {UnusableText(port.openFailure), ""};
  }
  return {"unusable", ""};
}

std::string NoUsablePortReason(const std::vector<SurveyedPort>& ports,
                               const ListingSystem& system) {
  if (ports.empty()) {
    return NativePortSyntax() == PortSyntax::kWindows
               ? "None of COM1 to COM16 exists: plug in the USB serial adapter, or look for the "
                 "port under Ports (COM & LPT) in Device Manager."
               : "The system has no serial port: plug in the USB serial adapter, or check that "
                 "the computer's own serial port is enabled.";
  }
  std::size_t busy = 0, notPermitted = 0, console = 0, login = 0, unusable = 0;
  const SurveyedPort* refused = nullptr;
  for (const SurveyedPort& p : ports) {
    switch (p.state) {
      case PortState::kFree:
        // One free port settles the question: the counts so far are dropped, and the empty reason
        // tells the caller that a port is usable.
        return "";
      case PortState::kBusy:
        ++busy;
        break;
      case PortState::kNotPermitted:
        // The first refused port stands for all of them when the advice is made, so its group is
        // the one named.
        if (!refused) refused = &p;
        ++notPermitted;
        break;
      case PortState::kConsole:
        ++console;
        break;
      case PortState::kLogin:
        ++login;
        break;
      case PortState::kUnusable:
        ++unusable;
        break;
    }
  }
  const std::string all = ports.size() == 1
                              ? "the port listed"
                              : "any of the " + std::to_string(ports.size()) + " ports listed";
  // The list is not empty here, so equal counts mean at least one refused port and `refused` is
  // set. A single refused port also ends here, which matters because its part, "1 you may not
  // open", would not fit the "it ..." wording below.
  if (notPermitted == ports.size()) {
    std::string advice = NotPermittedAdvice(system.access(refused->device));
    if (advice.empty()) return "You may not open " + all + ".";
    // The advice follows a colon, so "Add your user" becomes "add your user". The cast to unsigned
    // char is needed because tolower is undefined for negative values other than EOF.
    advice[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(advice[0])));
    return "You may not open " + all + ": " + advice;
  }
  // Two busy ports and one console give "2 are busy" and "1 is the kernel's console"; a state with
  // no ports adds no part.
  std::vector<std::string> parts;
  if (busy) parts.push_back(Plural(busy, "is busy", "are busy"));
  if (notPermitted) parts.push_back(std::to_string(notPermitted) + " you may not open");
  if (console)
    parts.push_back(Plural(console, "is the kernel's console", "are the kernel's consoles"));
  if (login) parts.push_back(Plural(login, "is a login's", "are logins'"));
  if (unusable) parts.push_back(Plural(unusable, "is unusable", "are unusable"));
  std::string text =
      ports.size() == 1 ? "The port listed is not free: "
                        : "None of the " + std::to_string(ports.size()) + " ports listed is free: ";
  // One port makes exactly one part, so front() exists and holds everything there is to say.
  if (ports.size() == 1) {
    // "it is busy", without the count.
    text += "it " + parts.front().substr(parts.front().find(' ') + 1);
  } else {
    text += ListOfNames(parts);
  }
  return text + ".";
}

ListingEnd ListPorts(const std::vector<SurveyedPort>& ports, std::ostream& out, std::ostream& err,
                     JsonRecord* record, const ListingSystem& system) {
  bool anyFree = false;
  for (const SurveyedPort& port : ports) {
    const PortDeviceInfo info = system.describe(port.device);
    // Only a refused port needs its owner and group, so the system is not asked for them
    // otherwise.
    const DeviceAccess access =
        port.state == PortState::kNotPermitted ? system.access(port.device) : DeviceAccess{};
    const PortStateWords words = StateWordsFor(port, access);
    // What the system says of a device is made printable where it is read.
    out << Head(port) << PortDescription(info) << '\n';
    out << kIndent << words.text << '\n';
    if (!words.advice.empty()) out << kIndent << words.advice << '\n';
    if (port.state == PortState::kFree) {
      for (const std::string& line : PortDeviceLines(info, port.aliases)) {
        // These lines are escaped for the terminal here, while Record takes the aliases as they
        // are and encodes them for JSON.
        out << kIndent << PrintableText(line) << '\n';
      }
      anyFree = true;
    }
    if (record) Record(*record, port, info, words);
  }
  // A single free port is enough for status 0 and an empty text, whatever state the others are in.
  if (anyFree) return {};
  const std::string reason = NoUsablePortReason(ports, system);
  // The heading and the reason take a line each on `err`; the returned copy joins them with a
  // space to stay on one line.
  err << kNoPortText << '\n' << reason << '\n';
  return {kExitNotStarted, std::string(kNoPortText) + " " + reason};
}

}  // namespace selkin
