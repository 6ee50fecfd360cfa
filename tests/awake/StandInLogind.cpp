// selkin_test_logind: stands in for logind on the bus that DBUS_SYSTEM_BUS_ADDRESS
// names. It owns org.freedesktop.login1 and answers Manager.Inhibit with one end
// of a pipe, keeping the other, so that it sees when the caller's end is closed.
// It tells the test on standard output, one line each:
//   ready                             the name is owned
//   inhibit N WHAT|WHO|WHY|MODE       call N arrived (written before it is answered)
//   released N                        every copy of lock N's descriptor is closed
// How it answers: normally with the descriptor; `--refuse` with an
// org.freedesktop.DBus.Error.AccessDenied error; `--silent` never.
#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

enum class Answer { kLock, kRefuse, kSilent };

struct Service {
  Answer answer = Answer::kLock;
  int calls = 0;
  std::map<int, int> readEnds;  // lock number -> the end the stand-in keeps
  std::vector<sd_bus_message*> unanswered;
};

void Say(const std::string& line) {
  const std::string text = line + "\n";
  // The test reads a pipe; a short write there is not expected.
  if (write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    _exit(3);
  }
}

int OnInhibit(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  Service& service = *static_cast<Service*>(userdata);
  const char* what = nullptr;
  const char* who = nullptr;
  const char* why = nullptr;
  const char* mode = nullptr;
  int r = sd_bus_message_read(call, "ssss", &what, &who, &why, &mode);
  if (r < 0) return r;
  const int number = ++service.calls;
  Say("inhibit " + std::to_string(number) + " " + what + "|" + who + "|" + why + "|" + mode);
  switch (service.answer) {
    case Answer::kRefuse:
      return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "Permission denied");
    case Answer::kSilent:
      service.unanswered.push_back(sd_bus_message_ref(call));
      return 1;
    case Answer::kLock:
      break;
  }
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -errno;
  // The reply carries a copy of the write end; the stand-in keeps none.
  r = sd_bus_reply_method_return(call, "h", ends[1]);
  close(ends[1]);
  if (r < 0) {
    close(ends[0]);
    return r;
  }
  service.readEnds[number] = ends[0];
  return 1;
}

const sd_bus_vtable kManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ssss", "h", OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

int Fail(const char* what, int r) {
  std::fprintf(stderr, "selkin_test_logind: %s: %s\n", what, std::strerror(-r));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Service service;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--refuse") {
      service.answer = Answer::kRefuse;
    } else if (arg == "--silent") {
      service.answer = Answer::kSilent;
    } else {
      std::fprintf(stderr, "selkin_test_logind: unknown option %s\n", argv[i]);
      return 2;
    }
  }

  sd_bus* bus = nullptr;
  int r = sd_bus_open_system(&bus);
  if (r < 0) return Fail("connecting to the bus", r);
  r = sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", kManager, &service);
  if (r < 0) return Fail("adding the manager", r);
  r = sd_bus_request_name(bus, "org.freedesktop.login1", 0);
  if (r < 0) return Fail("owning org.freedesktop.login1", r);
  Say("ready");

  // Runs until the test ends it (or the bus goes away).
  for (;;) {
    r = sd_bus_process(bus, nullptr);
    if (r < 0) return Fail("serving", r);
    if (r > 0) continue;

    std::vector<pollfd> watched;
    watched.push_back({sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0});
    std::vector<int> numbers;
    for (const auto& [number, fd] : service.readEnds) {
      watched.push_back({fd, POLLIN, 0});
      numbers.push_back(number);
    }
    int timeout = -1;
    std::uint64_t until = 0;  // on CLOCK_MONOTONIC, in microseconds
    if (sd_bus_get_timeout(bus, &until) > 0 && until != UINT64_MAX) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
                                  static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
      timeout = until > nowUs ? static_cast<int>((until - nowUs + 999) / 1000) : 0;
    }
    if (poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR) {
      return Fail("waiting", -errno);
    }
    for (std::size_t i = 1; i < watched.size(); ++i) {
      // Nothing is ever written to a lock: it becomes readable only at its end.
      if ((watched[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      close(watched[i].fd);
      service.readEnds.erase(numbers[i - 1]);
      Say("released " + std::to_string(numbers[i - 1]));
    }
  }
}
