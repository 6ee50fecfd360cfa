#include "awake/LogindAwakeKeeper_linux.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace selkin {
namespace {

std::string ErrorText(int error) {
  return std::strerror(error);
}

// The bus sd_bus_open_system connects to, for a report that says which one.
std::string SystemBusAddress() {
  const char* address = secure_getenv("DBUS_SYSTEM_BUS_ADDRESS");
  return address != nullptr ? address : "unix:path=/run/dbus/system_bus_socket";
}

// Closes the lock's descriptor once, when the update is over.
class InhibitorLock final : public AwakeHold {
 public:
  InhibitorLock(const AwakeKeeper& keeper, int fd) : keeper_(keeper), fd_(fd) {}
  ~InhibitorLock() override {
    // Linux frees the descriptor even when close reports an error, so it is
    // never closed twice; logind ends the lock once its last copy is closed.
    const bool closed = close(fd_) == 0;
    keeper_.Tell(closed ? std::string("keep awake: inhibitor lock released")
                        : "keep awake: inhibitor lock released (close: " + ErrorText(errno) + ")");
  }
  InhibitorLock(const InhibitorLock&) = delete;
  InhibitorLock& operator=(const InhibitorLock&) = delete;

 private:
  const AwakeKeeper& keeper_;
  int fd_;
};

// One Inhibit call on a connection of its own, answered or given up at the
// deadline.
class InhibitCall {
 public:
  ~InhibitCall() {
    // A call still waiting for its answer is forgotten with its slot. Nothing
    // is left to send, and a flush would wait on a hung bus for as long as
    // sd-bus's own timeouts allow.
    sd_bus_slot_unref(slot_);
    sd_bus_close_unref(bus_);
  }

  // The lock's descriptor, or -1 with `failure` saying why.
  int Take(const std::string& why, std::chrono::milliseconds bound, std::string& failure) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // A connection of this thread's own: sd-bus connections belong to one thread.
    int r = sd_bus_open_system(&bus_);
    if (r < 0) {
      failure = "no system bus at " + SystemBusAddress() + " (" + ErrorText(-r) + ")";
      return -1;
    }
    // Asked for at once and answered below: the connection's set-up (the
    // authentication and the bus's Hello) and the call itself all run in the
    // loop, so one deadline bounds them together. sd-bus's own timeouts for
    // each are far longer.
    r = sd_bus_call_method_async(bus_, &slot_, "org.freedesktop.login1", "/org/freedesktop/login1",
                                 "org.freedesktop.login1.Manager", "Inhibit", &InhibitCall::OnReply,
                                 this, "ssss", kInhibitorWhat, kInhibitorWho, why.c_str(),
                                 kInhibitorMode);
    if (r < 0) {
      failure = "the inhibitor lock could not be asked for (" + ErrorText(-r) + ")";
      return -1;
    }
    while (!answered_) {
      r = sd_bus_process(bus_, nullptr);
      if (r < 0) {
        failure = "the system bus at " + SystemBusAddress() + " failed (" + ErrorText(-r) + ")";
        return -1;
      }
      if (answered_ || r > 0) continue;
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) {
        failure = "no answer from logind on the system bus within " +
                  std::to_string(bound.count()) + " ms";
        return -1;
      }
      r = sd_bus_wait(bus_, static_cast<std::uint64_t>(
                                std::chrono::ceil<std::chrono::microseconds>(left).count()));
      if (r < 0 && r != -EINTR) {
        failure = "waiting for the system bus failed (" + ErrorText(-r) + ")";
        return -1;
      }
    }
    failure = failure_;
    return fd_;
  }

 private:
  static int OnReply(sd_bus_message* reply, void* self, sd_bus_error*) {
    static_cast<InhibitCall*>(self)->Answer(reply);
    return 0;
  }

  void Answer(sd_bus_message* reply) {
    answered_ = true;
    if (const sd_bus_error* error = sd_bus_message_get_error(reply)) {
      failure_ = std::string("logind did not give the inhibitor lock: ") +
                 (error->name != nullptr ? error->name : "an error") +
                 (error->message != nullptr ? std::string(": ") + error->message : "");
      return;
    }
    int fd = -1;
    const int r = sd_bus_message_read(reply, "h", &fd);
    if (r < 0) {
      failure_ = "logind's answer holds no descriptor (" + ErrorText(-r) + ")";
      return;
    }
    // The message owns its descriptor and closes it with itself: keep a copy.
    fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) failure_ = "the inhibitor lock cannot be kept (" + ErrorText(errno) + ")";
  }

  sd_bus* bus_ = nullptr;
  sd_bus_slot* slot_ = nullptr;
  bool answered_ = false;
  int fd_ = -1;
  std::string failure_;
};

}  // namespace

std::unique_ptr<AwakeHold> LogindAwakeKeeper::KeepAwake(const std::string& why) {
  std::string failure;
  const int fd = InhibitCall().Take(why, bound_, failure);
  if (fd < 0) {
    Tell(kKeepAwakeRefusal + failure);
    return nullptr;
  }
  Tell(std::string("keep awake: logind inhibitor lock taken (") + kInhibitorWhat + ", " +
       kInhibitorMode + ")");
  return std::make_unique<InhibitorLock>(*this, fd);
}

}  // namespace selkin
