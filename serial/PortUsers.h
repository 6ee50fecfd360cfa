#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serial/PortState.h"

namespace selkin {

// Where the system tells who uses its terminals; replaceable for tests.
struct SystemPlaces {
  std::string sysRoot = "/sys";
  std::string procRoot = "/proc";
  std::string devRoot = "/dev";
  // Where UUCP lock files are kept (/var/lock is often a link to /run/lock).
  std::vector<std::string> lockDirs = {"/run/lock", "/var/lock"};
};

// A live process's UUCP lock file for the device: LCK..<name> in one of the
// lock folders, <name> being the device's file name as given or as its link
// resolves, holding the locker's pid in ASCII (ten characters and a newline)
// or as a binary int. A lock whose process is gone is stale and counts as
// none, and so does one that names this process. Linux only; none elsewhere.
std::optional<PortHolder> LiveLockHolder(const std::string& devicePath,
                                         const SystemPlaces& places = {});

// Another process that has the device open, where this user may see it (the
// first found); none elsewhere than on Linux.
std::optional<PortHolder> OpenHolder(const std::string& devicePath,
                                     const SystemPlaces& places = {});

// One look at who uses the system's terminals: the kernel's consoles, every
// other process's controlling terminal and open devices. Made once for a
// whole discovery; the lock files are read when a port is asked about.
class PortUsers {
 public:
  explicit PortUsers(SystemPlaces places = {});

  // The console first, then a login (a process whose controlling terminal it
  // is), then another program's open descriptor, then a live lock file.
  PortReservation Of(const std::string& devicePath) const;

 private:
  struct Use {
    std::uint64_t device;  // the terminal's device number
    PortHolder holder;
    bool controlling;  // the process's controlling terminal, not only an open descriptor
  };

  SystemPlaces places_;
  std::vector<std::string> consoles_;  // kernel names: "ttyS0"
  std::vector<Use> uses_;
};

}  // namespace selkin
