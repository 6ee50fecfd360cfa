#include <string>

#include "serial/PortInfo.h"

namespace selkin {

std::string PortDescription(const PortDeviceInfo& info) {
  std::string name = info.manufacturer;
  if (!info.product.empty()) {
    // Many adapters repeat the maker in the product string.
    if (name.empty() || info.product.rfind(name, 0) == 0) {
      name = info.product;
    } else {
      name += ' ';
      name += info.product;
    }
  }
  std::string line = info.device;
  if (!name.empty()) line += " - " + name;
  if (!info.driver.empty()) line += " (" + info.driver + ")";
  return line;
}

}  // namespace selkin
