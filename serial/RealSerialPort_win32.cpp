#include "serial/RealSerialPort.h"

namespace selkin {

// Every COM port may have a radio behind it: Windows has no pseudo-terminal
// that the simulated radio could be told apart by.
bool IsRealSerialPort(const std::string&) {
  return true;
}

}  // namespace selkin
