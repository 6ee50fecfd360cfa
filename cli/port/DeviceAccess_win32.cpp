#include "cli/port/DeviceAccess.h"

namespace selkin {

// A COM port has no owner or group that a user could join.
DeviceAccess DeviceAccessOf(const std::string&) {
  return {};
}

}  // namespace selkin
