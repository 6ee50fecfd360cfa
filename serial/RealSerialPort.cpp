/*
 * Turns one probe open into a three-way verdict, leaving no handle open.
 */
#include "serial/RealSerialPort.h"

namespace selkin {

OpenedPort LookAtPort(SerialDriver& driver, const char* portName) {
  const PortHandle port = driver.OpenPort(portName, true);
  if (port == INVALID_HANDLE_VALUE) return OpenedPort::kNotOpened;
  // Must come before ClosePort, while the handle is still valid.
  const bool real = driver.IsRealSerialPort(port);
  driver.ClosePort(port);
  return real ? OpenedPort::kRealSerialPort : OpenedPort::kNotReal;
}

}  // namespace selkin
