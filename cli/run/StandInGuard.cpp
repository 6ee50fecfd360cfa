/*
 * Decides from the build's image data, the options and the opened port whether an update may go
 * on, and words the refusal.
 */
#include "cli/run/StandInGuard.h"

#include "engine/FirmwareImages.h"
#include "serial/RealSerialPort.h"

namespace selkin {

StandInVerdict JudgeStandInPort(const CliOptions& options, SerialDriver& driver) {
  // These tests come first so that the port is opened only when the answer depends on it.
  if (EmbeddedImageDataKind() != ImageDataKind::StandIn || options.simulate ||
      options.allowStandinData) {
    return StandInVerdict::kGoOn;
  }
  switch (LookAtPort(driver, options.portName.c_str())) {
    case OpenedPort::kNotOpened:
      return StandInVerdict::kPortNotOpened;
    case OpenedPort::kRealSerialPort:
      return StandInVerdict::kRefused;
    case OpenedPort::kNotReal:
      // A port that opened but is not a real serial port goes on.
      break;
  }
  return StandInVerdict::kGoOn;
}

std::string StandInRefusal(const std::string& port) {
  return std::string("this build carries ") + EmbeddedImageDataDescription() +
         ", not the radio's firmware, and " + port +
         " is a real serial port; give --allow-standin-data to write them to it anyway";
}

}  // namespace selkin
