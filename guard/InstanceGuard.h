#pragma once

#include <cstdint>
#include <string>

namespace selkin {

// The guard that keeps a second copy of the window program from starting, on
// every platform.
inline constexpr const char* kInstanceGuardName = "TolvexUpdate_eDialog";

// A named, per-user guard that at most one process holds at a time.
//
// Windows: the named mutex itself, created owned; a second copy learns from
// ERROR_ALREADY_EXISTS that another holds it. The system closes a process's
// handles however it ends, so a copy that crashes leaves no guard behind.
//
// POSIX: an exclusive flock on a lock file named after the guard. The kernel
// drops the lock with the last descriptor, so a copy that crashes or is killed
// leaves no guard behind. The file lives in $XDG_RUNTIME_DIR (private to the user) or, without one,
// in /tmp under a name that carries the user id. It is opened without following a symbolic link and
// only used when it is a regular file the user owns; it is never written and never removed
// (removing it would let two copies lock two different files).
class InstanceGuard {
 public:
  enum class State {
    Held,           // this process holds the guard
    HeldElsewhere,  // another process holds it
    Unavailable,    // the lock file could not be used; run without a guard
  };

  explicit InstanceGuard(std::string name);
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  // Tries once, without waiting. Acquiring a guard already held here is a no-op.
  State Acquire();
  // Gives the guard up; nothing when it is not held.
  void Release();
  bool IsHeld() const { return held_ != kNotHeld; }

  // POSIX: where the lock file for `name` lives for this user and environment.
  static std::string LockFilePath(const std::string& name);

 private:
  static constexpr std::intptr_t kNotHeld = -1;

  std::string name_;
  std::intptr_t held_ = kNotHeld;  // the lock file's descriptor, or the mutex's HANDLE
};

}  // namespace selkin
