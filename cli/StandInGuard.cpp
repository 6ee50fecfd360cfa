/*
 * Decides whether an update may start with the image data this build carries, and words the
 * refusal if not.
 */
#include "cli/StandInGuard.h"

#include "engine/FirmwareImages.h"
#include "serial/RealSerialPort.h"

namespace selkin {

std::string StandInRefusal(const CliOptions& options, const std::string& device) {
  // Any one of these conditions lets the update start; the device itself is examined only when the
  // others have not settled it.
  if (EmbeddedImageDataKind() != ImageDataKind::StandIn || options.simulate ||
      options.allowStandinData || !IsRealSerialPort(device)) {
    return {};
  }
  // A path the user gave is named alone; otherwise the port name is followed by the device it
  // resolved to.
  const std::string port =
      options.devicePath.empty() ? options.portName + " (" + device + ")" : options.devicePath;
  return std::string("this build carries ") + EmbeddedImageDataDescription() +
         ", not the radio's firmware, and " + port +
         " is a real serial port; give --allow-standin-data to write them to it anyway";
}

}  // namespace selkin
