#include <utility>

#include "serial/PortUsers.h"

namespace selkin {

// Windows keeps no console on a COM port, no logins on one, and no lock files:
// a port another program holds refuses the open itself (share mode 0).

std::optional<PortHolder> LiveLockHolder(const std::string&, const SystemPlaces&) {
  return std::nullopt;
}

std::optional<PortHolder> OpenHolder(const std::string&, const SystemPlaces&) {
  return std::nullopt;
}

PortUsers::PortUsers(SystemPlaces places) : places_(std::move(places)) {}

PortReservation PortUsers::Of(const std::string&) const {
  return {};
}

}  // namespace selkin
