/*
 * Builds the wording shown for a port out of its device record. PortTooltipText reads the record,
 * starts with the description and puts a newline before each line from PortDeviceLines, which
 * turns to ReceiveTriggerCommand when this user may not set the trigger.
 */
#include "serial/PortDetails.h"

#include "serial/PortSurvey.h"

namespace selkin {

std::string ReceiveTriggerCommand(const PortDeviceInfo& info, const std::string& sysfsRoot) {
  std::string file = ReceiveTriggerFile(info.device, sysfsRoot);
  // ReceiveTriggerFile gives nothing for a file that does not exist; the path is then put together
  // from the kernel's terminal name.
  if (file.empty())
    file = sysfsRoot + "/class/tty/" + TerminalNameOf(info.device) + "/rx_trig_bytes";
  return "echo 1 | sudo tee " + file;
}

std::vector<std::string> PortDeviceLines(const PortDeviceInfo& info,
                                         const std::vector<std::string>& aliases,
                                         const std::string& sysfsRoot) {
  std::vector<std::string> lines;
  for (const std::string& alias : aliases) lines.push_back("also " + alias);
  // -1 stands for no timer, while a reading of 0 ms is real and is shown.
  if (info.latencyTimerMs >= 0) {
    lines.push_back("latency timer: " + std::to_string(info.latencyTimerMs) + " ms");
  }
  // -1 and 0 match neither branch below and add no line.
  const int trigger = info.receiveTriggerBytes;
  if (trigger == 1) {
    lines.push_back("receive FIFO trigger: 1 byte");
  } else if (trigger > 1) {
    std::string line = "receive FIFO trigger: " + std::to_string(trigger) + " bytes";
    // At a trigger above 1 each lone answer byte waits the FIFO's timeout.
    if (info.receiveTriggerSettable) {
      line += ", lowered to 1 for an update";
    } else {
      line += "; you may not lower it, so an update's answers each wait 4 character times (" +
              ReceiveTriggerCommand(info, sysfsRoot) + ")";
    }
    lines.push_back(line);
  }
  return lines;
}

std::string PortTooltipText(const std::string& device, const SystemPlaces& places) {
  const PortDeviceInfo info = DescribePortDevice(device, places.sysRoot);
  std::string text = PortDescription(info);
  for (const std::string& line : PortDeviceLines(info, AliasesOf(device, places), places.sysRoot)) {
    text += '\n' + line;
  }
  return text;
}

}  // namespace selkin
