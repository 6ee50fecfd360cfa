#include "guard/InstanceGuard.h"
#include "serial/Win32.h"

namespace selkin {

InstanceGuard::InstanceGuard(std::string name) : name_(std::move(name)) {}

InstanceGuard::~InstanceGuard() {
  Release();
}

std::string InstanceGuard::LockFilePath(const std::string& /*name*/) {
  return {};  // a named mutex has no file
}

InstanceGuard::State InstanceGuard::Acquire() {
  if (IsHeld()) return State::Held;
  // A plain name, without a namespace prefix: the guard covers one logon.
  const HANDLE mutex = CreateMutexA(nullptr, TRUE, name_.c_str());
  const DWORD error = GetLastError();
  if (mutex == nullptr) return State::Unavailable;  // run without a guard
  if (error == ERROR_ALREADY_EXISTS) {
    // Another copy owns it: this handle owns nothing, so the release changes
    // nothing; the handle is given up at once.
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return State::HeldElsewhere;
  }
  held_ = reinterpret_cast<std::intptr_t>(mutex);
  return State::Held;
}

void InstanceGuard::Release() {
  if (!IsHeld()) return;
  const HANDLE mutex = reinterpret_cast<HANDLE>(held_);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  held_ = kNotHeld;
}

}  // namespace selkin
