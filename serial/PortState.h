#pragma once

#include <string>

namespace selkin {

// What a port is to this program before it opens it.
enum class PortState {
  kFree,          // nothing else has it: it opened for a look
  kBusy,          // another program holds it (an open descriptor, a flock, TIOCEXCL,
                  // a live UUCP lock file)
  kNotPermitted,  // the user may not open the device
  kConsole,       // the kernel's console is on it
  kLogin,         // a login (getty, a shell) has it as its controlling terminal
  kUnusable,      // it opened but is no serial line the update can use (no rate taken)
};

// Who holds a port, as far as the system tells: a process's id and name.
struct PortHolder {
  int pid = 0;                // 0: not known (another user's process, or no process)
  std::string program;        // the process's name (Linux: /proc/<pid>/comm); may be empty
  bool fromLockFile = false;  // found through a UUCP lock file, not an open descriptor

  bool Known() const { return pid > 0; }
  friend bool operator==(const PortHolder&, const PortHolder&) = default;
};

// Whether discovery must leave a port alone without opening it, and why.
// Only kFree, kBusy, kConsole and kLogin are given.
struct PortReservation {
  PortState state = PortState::kFree;
  PortHolder holder;  // kBusy, kLogin: who, where known

  bool Reserved() const { return state != PortState::kFree; }
};

}  // namespace selkin
