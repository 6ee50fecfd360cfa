#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>

#include "cli/port/PortNaming.h"
#include "cli/process/FlashProcess.h"
#include "cli/terminal/DescriptorOutput.h"
#include "cli/terminal/SameTerminal.h"
#include "serial/PlatformSerialDriver.h"
#include "sim/PtyRadioServer.h"
#include "sim/RadioOptions.h"

namespace selkin {

namespace {

// Raised by a stop signal: the update's cancel, or the prompt's "n". Set
// while the signals are held or before they are caught.
std::atomic<const WakeSignal*> g_interrupt{nullptr};
static_assert(std::atomic<const WakeSignal*>::is_always_lock_free);

// The main thread's signal mask as the process inherited it.
sigset_t g_inheritedMask;
bool g_inheritedMaskKnown = false;

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

sigset_t StopSignals() {
  sigset_t stop;
  sigemptyset(&stop);
  for (const int signal : kStopSignals) sigaddset(&stop, signal);
  return stop;
}

// Whether the process started with `signal` ignored. Looked at on the first
// call, before this file has set any handler: a program's handlers do not
// survive exec, so a stop signal's course is then still the one its caller
// left it.
bool IgnoredAtStart(int signal) {
  static const std::array<bool, kStopSignals.size()> ignored = [] {
    std::array<bool, kStopSignals.size()> found{};
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
      struct sigaction now {};
      found[i] = sigaction(kStopSignals[i], nullptr, &now) == 0 &&
                 (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
    }
    return found;
  }();
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    if (kStopSignals[i] == signal) return ignored[i];
  }
  return false;
}

extern "C" void OnInterrupt(int) {
  if (const WakeSignal* wake = g_interrupt.load()) wake->Notify();
}

// Sets `handler` for every stop signal the process did not start with ignored.
bool SetStopHandlers(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) {
    if (IgnoredAtStart(signal)) continue;
    if (sigaction(signal, &action, nullptr) != 0) return false;
  }
  return true;
}

void RememberInheritedMask(const sigset_t& mask) {
  if (g_inheritedMaskKnown) return;
  g_inheritedMask = mask;
  g_inheritedMaskKnown = true;
}

class PtyRadioLink final : public SimulatedRadioLink {
 public:
  explicit PtyRadioLink(std::unique_ptr<sim::PtyRadioServer> radio)
      : radio_(std::move(radio)), device_(radio_->DevicePath()) {
    resolver_ = ResolverFor(device_);
    driver_ = MakePlatformSerialDriver(resolver_);
  }
  SerialDriver& Driver() override { return *driver_; }
  const PortResolver& Resolver() const override { return resolver_; }
  std::string Where() const override { return device_; }
  void Stop() override { radio_->Stop(); }

 private:
  std::unique_ptr<sim::PtyRadioServer> radio_;
  std::string device_;
  PortResolver resolver_;
  std::shared_ptr<SerialDriver> driver_;
};

}  // namespace

void IgnoreBrokenPipes() {
  signal(SIGPIPE, SIG_IGN);
}

void HoldInterrupts() {
  IgnoredAtStart(SIGINT);  // seen before anything here changes them
  const sigset_t stop = StopSignals();
  sigset_t before;
  // A blocked signal stays pending even where it is ignored; it is dropped
  // when it is unblocked while still ignored, as one ignored at the start is.
  if (pthread_sigmask(SIG_BLOCK, &stop, &before) == 0) RememberInheritedMask(before);
}

void ReleaseInterrupts() {
  if (g_inheritedMaskKnown) pthread_sigmask(SIG_SETMASK, &g_inheritedMask, nullptr);
}

bool CatchInterrupts(const WakeSignal& interrupt, std::string& why) {
  g_interrupt = &interrupt;
  // SIGHUP: the terminal or the session went away.
  if (!SetStopHandlers(OnInterrupt)) {
    why = std::strerror(errno);
    return false;
  }
  // Threads started while they were held keep them blocked; this one takes them.
  const sigset_t stop = StopSignals();
  if (const int error = pthread_sigmask(SIG_UNBLOCK, &stop, nullptr); error != 0) {
    why = std::strerror(error);
    return false;
  }
  return true;
}

namespace {

// Standard input read straight from its descriptor, ending as at the end of
// the input once `stop` is raised: a read that a signal interrupts is
// restarted, and the handler may run on another thread anyway.
class StoppableInputBuffer final : public std::streambuf {
 public:
  explicit StoppableInputBuffer(const WakeSignal& stop) : stop_(stop) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
      pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0},
                         {static_cast<int>(stop_.NativeHandle()), POLLIN, 0}};
      if (poll(waits, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return traits_type::eof();
      }
      if (waits[1].revents != 0) return traits_type::eof();
      const ssize_t n = read(STDIN_FILENO, bytes_, sizeof bytes_);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return traits_type::eof();
      setg(bytes_, bytes_, bytes_ + n);
      return traits_type::to_int_type(*gptr());
    }
  }

 private:
  const WakeSignal& stop_;
  char bytes_[256];
};

}  // namespace

struct PromptStop::Parts {
  WakeSignal stop;
  StoppableInputBuffer buffer{stop};
  std::istream input{&buffer};
};

PromptStop::PromptStop() : parts_(std::make_unique<Parts>()) {
  IgnoredAtStart(SIGINT);  // seen before anything here changes them
  g_interrupt = &parts_->stop;
  SetStopHandlers(OnInterrupt);
  // One the process inherited blocked is taken here too, as the update takes it.
  const sigset_t stop = StopSignals();
  sigset_t before;
  if (pthread_sigmask(SIG_UNBLOCK, &stop, &before) == 0) RememberInheritedMask(before);
}

PromptStop::~PromptStop() {
  SetStopHandlers(SIG_DFL);
  g_interrupt = nullptr;
}

std::istream& PromptStop::Input() {
  return parts_->input;
}

bool PromptStop::Stopped() const {
  return parts_->stop.Wait(std::chrono::nanoseconds::zero());
}

bool StandardInputIsTerminal() {
  return isatty(STDIN_FILENO) == 1;
}

bool StandardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

bool StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

std::ostream& UpdateOutput() {
  static std::ostream& out = *new DescriptorOutputStream(STDOUT_FILENO);
  return out;
}

bool TraceSharesProgressTerminal() {
  return OnSameTerminal(STDOUT_FILENO, STDERR_FILENO);
}

namespace {

// The locale's character set, as the environment names it: UTF-8 or not.
bool LocaleIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string text(value);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
  }
  return false;
}

}  // namespace

bool TextTakesUtf8() {
  return LocaleIsUtf8();
}

ProgressTerminal ChooseProgressTerminal(bool json, bool trace) {
  const int fd = json ? STDERR_FILENO : STDOUT_FILENO;
  ProgressTerminal terminal;
  if (isatty(fd) != 1) return terminal;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string_view(term) == "dumb") return terminal;
  if (trace && OnSameTerminal(fd, STDERR_FILENO)) return terminal;
  if (json && OnSameTerminal(STDOUT_FILENO, fd)) return terminal;
  terminal.redraw = true;
  // Asked at every redraw: no signal handler for SIGWINCH is needed, and a
  // resize is followed at the next tick (500 ms).
  terminal.traits.size = [fd] {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0) return TerminalSize{};
    return TerminalSize{size.ws_col, size.ws_row};
  };
  if (LocaleIsUtf8()) terminal.traits.ellipsis = "\xE2\x80\xA6";
  return terminal;
}

std::unique_ptr<SimulatedRadioLink> StartSimulatedRadio(bool pace, std::string& error) {
  sim::RadioOptions options;
  options.pace = pace;
  auto radio = std::make_unique<sim::PtyRadioServer>(options);
  if (!radio->Start(&error)) return nullptr;
  return std::make_unique<PtyRadioLink>(std::move(radio));
}

}  // namespace selkin
