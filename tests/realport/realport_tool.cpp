// realport-tool: what the realport scenarios need inside the guest besides
// the programs under test.
//   state DEV               the port's termios, serial flags and sysfs attributes
//   hold DEV READY [--flock] [--excl] [--ctty]
//                           holds DEV open (as "portholder") until killed; writes
//                           its pid to READY once it holds it
//   lock DEV PID [--binary] writes a UUCP lock file for DEV naming PID
//   watch-opens READY PATH...
//                           counts the opens of each PATH until SIGTERM, then
//                           prints "PATH=N" lines; touches READY once watching
#include <fcntl.h>
#include <linux/serial.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: realport-tool state DEV | hold DEV READY [--flock] [--excl] [--ctty] |\n"
               "       lock DEV PID [--binary] | watch-opens READY PATH...\n");
  return 2;
}

// The part after the last slash, which the sysfs paths and the lock file name are built from:
// "/dev/ttyS0" gives "ttyS0", and a name without a slash comes back whole.
std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives "none" for a file that can't be opened or has no line to read, so a port without the
// attribute still gets its output line.
std::string Attribute(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return "none";
  return line;
}

// Turns a termios speed code into bits per second. A code outside the table gives 1, which can't
// be mistaken for B0's 0 or for a real rate.
unsigned RateOf(speed_t speed) {
  static const std::map<speed_t, unsigned> rates = {
      {B0, 0},         {B300, 300},       {B1200, 1200},    {B2400, 2400},
      {B4800, 4800},   {B9600, 9600},     {B19200, 19200},  {B38400, 38400},
      {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};
  const auto it = rates.find(speed);
  return it == rates.end() ? 1 : it->second;
}

int State(const std::string& device) {
  // O_NONBLOCK keeps the open from waiting for carrier, and O_NOCTTY keeps the port from becoming
  // this process's controlling terminal.
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "realport-tool: %s: %s\n", device.c_str(), std::strerror(errno));
    return 1;
  }
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    std::fprintf(stderr, "realport-tool: tcgetattr %s: %s\n", device.c_str(), std::strerror(errno));
    close(fd);
    return 1;
  }
  std::printf("termios.iflag=0x%x\ntermios.oflag=0x%x\ntermios.cflag=0x%x\ntermios.lflag=0x%x\n",
              t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag);
  std::printf("termios.speed=%u/%u\ntermios.cc=", RateOf(cfgetispeed(&t)), RateOf(cfgetospeed(&t)));
  for (int i = 0; i < NCCS; ++i) std::printf("%02x", t.c_cc[i]);
  std::printf("\n");
  serial_struct info{};
  // Not every terminal driver answers TIOCGSERIAL. A refusal is reported as "none" in both lines
  // and is no error.
  if (ioctl(fd, TIOCGSERIAL, &info) == 0) {
    std::printf("serial.flags=0x%x\nserial.low_latency=%d\n", static_cast<unsigned>(info.flags),
                (info.flags & static_cast<int>(ASYNC_LOW_LATENCY)) != 0 ? 1 : 0);
  } else {
    std::printf("serial.flags=none\nserial.low_latency=none\n");
  }
  close(fd);
  const std::string name = BaseName(device);
  std::printf("latency_timer=%s\n",
              Attribute("/sys/class/tty/" + name + "/device/latency_timer").c_str());
  std::printf("rx_trig_bytes=%s\n", Attribute("/sys/class/tty/" + name + "/rx_trig_bytes").c_str());
  return 0;
}

// Takes the port in the ways asked for, then announces itself and sleeps. Each step that fails
// returns before READY exists, so READY appears only when the open and every requested lock have
// succeeded.
int Hold(const std::string& device, const std::string& ready, const std::vector<std::string>& how) {
  bool lock = false, exclusive = false, controlling = false;
  // All options are checked before the port is touched, so an unknown one ends in the usage text
  // with nothing opened.
  for (const std::string& h : how) {
    if (h == "--flock")
      lock = true;
    else if (h == "--excl")
      exclusive = true;
    else if (h == "--ctty")
      controlling = true;
    else
      return Usage();
  }
  // The name the serial layer should find the holder by.
  prctl(PR_SET_NAME, "portholder", 0, 0, 0);
  // A controlling terminal can be taken only by a session leader that has none yet, so the new
  // session has to come before the open and TIOCSCTTY.
  if (controlling && setsid() < 0) {
    std::perror("realport-tool: setsid");
    return 1;
  }
  const int fd =
      open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | (controlling ? 0 : O_NOCTTY));
  if (fd < 0) {
    std::fprintf(stderr, "realport-tool: %s: %s\n", device.c_str(), std::strerror(errno));
    return 1;
  }
  if (controlling && ioctl(fd, TIOCSCTTY, 0) != 0) {
    std::perror("realport-tool: TIOCSCTTY");
    return 1;
  }
  // LOCK_NB makes a lock already held elsewhere an immediate failure instead of a wait.
  if (lock && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    std::perror("realport-tool: flock");
    return 1;
  }
  // From here on the kernel refuses further opens of the terminal with EBUSY, except to privileged
  // processes. The descriptor opened above keeps working.
  if (exclusive && ioctl(fd, TIOCEXCL) != 0) {
    std::perror("realport-tool: TIOCEXCL");
    return 1;
  }
  {
    // The inner block closes the file, and so flushes the pid, before the rename. READY then
    // appears in one step with its content complete, and a script polling for it can't read an
    // empty file.
    std::ofstream out(ready + ".tmp");
    out << getpid() << '\n';
  }
  if (rename((ready + ".tmp").c_str(), ready.c_str()) != 0) return 1;
  for (;;) pause();
}

// Writes LCK..NAME in one of two forms: the pid as ten right-aligned characters and a newline (977
// becomes seven spaces, "977" and the newline), or with --binary the raw bytes of an int in the
// machine's own order. An existing lock file is overwritten.
int Lock(const std::string& device, const std::string& pidText, bool binary) {
  const std::string file = "/run/lock/LCK.." + BaseName(device);
  const int pid = std::stoi(pidText);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (binary) {
    out.write(reinterpret_cast<const char*>(&pid), sizeof pid);
  } else {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", pid);
    out << text;
  }
  return out ? 0 : 1;
}

int WatchOpens(const std::string& ready, const std::vector<std::string>& paths) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  // The signals must be blocked for signalfd to deliver them. Unblocked, SIGTERM would end the
  // process before the totals are printed.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  const int signals = signalfd(-1, &stop, SFD_CLOEXEC);
  const int watch = inotify_init1(IN_CLOEXEC);
  std::map<int, std::string> byWatch;
  std::map<std::string, int> opens;
  for (const std::string& p : paths) {
    const int wd = inotify_add_watch(watch, p.c_str(), IN_OPEN);
    if (wd < 0) {
      std::fprintf(stderr, "realport-tool: watch %s: %s\n", p.c_str(), std::strerror(errno));
      return 1;
    }
    byWatch[wd] = p;
    // Entered at zero so that a path nobody opens is still printed, as "PATH=0".
    opens[p] = 0;
  }
  // Written after the last watch is in place, so opens made once READY exists fall under the
  // watches.
  std::ofstream(ready) << "watching\n";
  for (;;) {
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(signals, &fds);
    FD_SET(watch, &fds);
    if (select(std::max(signals, watch) + 1, &fds, nullptr, nullptr, nullptr) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    if (FD_ISSET(watch, &fds)) {
      // Events are read in place through a cast pointer, hence the alignment.
      alignas(inotify_event) char buffer[4096];
      const ssize_t n = read(watch, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((e->mask & IN_OPEN) != 0) ++opens[byWatch[e->wd]];
        // Records vary in length: a fixed header, then len bytes of name, which is 0 for a watched
        // plain file.
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    // Looked at after the watch, so events read in the same round as the signal are still counted.
    if (FD_ISSET(signals, &fds)) break;
  }
  // The map is sorted, so lines come out in path order, not in the order of the arguments.
  for (const auto& [path, count] : opens) std::printf("%s=%d\n", path.c_str(), count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string& what = args[0];
  if (what == "state" && args.size() == 2) return State(args[1]);
  if (what == "hold" && args.size() >= 3)
    return Hold(args[1], args[2], {args.begin() + 3, args.end()});
  if (what == "lock" && (args.size() == 3 || (args.size() == 4 && args[3] == "--binary"))) {
    // With four arguments the last is already known to be --binary, so the count alone decides the
    // form.
    return Lock(args[1], args[2], args.size() == 4);
  }
  if (what == "watch-opens" && args.size() >= 3) {
    return WatchOpens(args[1], {args.begin() + 2, args.end()});
  }
  return Usage();
}
