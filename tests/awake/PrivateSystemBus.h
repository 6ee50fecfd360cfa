#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace selkin::test {

// Sets DBUS_SYSTEM_BUS_ADDRESS for this process (and the programs it starts)
// and puts back what was there when destroyed.
class SystemBusAddress {
 public:
  explicit SystemBusAddress(const std::string& address);
  ~SystemBusAddress();
  SystemBusAddress(const SystemBusAddress&) = delete;
  SystemBusAddress& operator=(const SystemBusAddress&) = delete;

 private:
  std::optional<std::string> before_;
};

// What stands in for logind on the private bus.
enum class StandInLogind {
  kNone,     // no one owns org.freedesktop.login1
  kLocks,    // Inhibit answers with a descriptor
  kRefuses,  // Inhibit answers with an error
  kSilent,   // Inhibit is never answered
};

// A dbus-daemon of the test's own, on a private socket, named by
// DBUS_SYSTEM_BUS_ADDRESS while it lives, and on it the stand-in logind
// (tests/awake/StandInLogind.cpp) that the test reads. Both are stopped, and the
// variable put back, when it is destroyed.
class PrivateSystemBus {
 public:
  explicit PrivateSystemBus(StandInLogind logind);
  ~PrivateSystemBus();
  PrivateSystemBus(const PrivateSystemBus&) = delete;
  PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

  // Empty when both are running; otherwise why not.
  const std::string& Failure() const { return failure_; }
  const std::string& Address() const { return address_; }

  // The stand-in's lines so far ("inhibit N ...", "released N"), without
  // waiting. May be called from any thread.
  std::vector<std::string> Lines();
  // Waits until the stand-in has said `line` (the limit only guards against a hang).
  bool WaitForLine(const std::string& line,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));

 private:
  void Start(StandInLogind logind);
  // Reads some of what the stand-in wrote, waiting up to `waitMs` for it;
  // false when nothing came.
  bool ReadLines(int waitMs);

  std::string failure_;
  std::string address_;
  std::optional<SystemBusAddress> variable_;
  pid_t daemon_ = -1;
  pid_t logind_ = -1;
  int logindOut_ = -1;
  std::mutex mutex_;  // the lines and their reading
  std::string partial_;
  std::vector<std::string> lines_;
};

// Open descriptors of this process: a descriptor kept after a hold ends shows.
std::size_t OpenDescriptorCount();

}  // namespace selkin::test
