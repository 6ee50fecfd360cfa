#pragma once

#include <chrono>

#include "awake/AwakeKeeper.h"

namespace selkin {

// Keeps the system awake with a logind inhibitor lock: a call of
// org.freedesktop.login1.Manager.Inhibit on the system bus (the one
// DBUS_SYSTEM_BUS_ADDRESS names, when it is set) for "sleep:idle" in "block"
// mode, whose answer is a descriptor that holds the lock until it is closed.
// Where there is no bus, no logind, or logind refuses, nothing is held and the
// report says why.
class LogindAwakeKeeper final : public AwakeKeeper {
 public:
  // How long taking a lock may last, from connecting to the bus to logind's
  // answer: a bus that hangs delays an update's start by no more than this.
  static constexpr std::chrono::milliseconds kDefaultBound{1500};

  explicit LogindAwakeKeeper(std::chrono::milliseconds bound = kDefaultBound) : bound_(bound) {}

  std::unique_ptr<AwakeHold> KeepAwake(const std::string& why) override;

 private:
  std::chrono::milliseconds bound_;
};

// What the lock is asked for: the name the system lists as its holder, what it
// inhibits and how.
inline constexpr const char* kInhibitorWho = "Selkin Update";
inline constexpr const char* kInhibitorWhat = "sleep:idle";
inline constexpr const char* kInhibitorMode = "block";

}  // namespace selkin
