#pragma once

#include <string>

namespace selkin {

// Who may open a device, as far as its node tells: POSIX its owner, and its
// group where that group may read and write it (the group a user joins to
// use the port); nothing known on Windows.
struct DeviceAccess {
  std::string owner;  // "root"; empty where unknown
  std::string group;  // "dialout"; empty where no group but root's may open it, or unknown
};

DeviceAccess DeviceAccessOf(const std::string& device);

}  // namespace selkin
