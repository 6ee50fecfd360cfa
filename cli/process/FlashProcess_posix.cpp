#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

const WakeSignal* g_interrupt = nullptr;

// The main thread's signal mask as the process inherited it.
sigset_t g_inheritedMask;
bool g_inheritedMaskKnown = false;

sigset_t StopSignals() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  return stop;
}

extern "C" void OnInterrupt(int) {
  if (g_interrupt != nullptr) g_interrupt->Notify();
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
  const sigset_t stop = StopSignals();
  sigset_t before;
  // A blocked signal stays pending even where it is ignored; it is dropped
  // only if it is still ignored when it is unblocked.
  if (pthread_sigmask(SIG_BLOCK, &stop, &before) == 0 && !g_inheritedMaskKnown) {
    g_inheritedMask = before;
    g_inheritedMaskKnown = true;
  }
}

void ReleaseInterrupts() {
  if (g_inheritedMaskKnown) pthread_sigmask(SIG_SETMASK, &g_inheritedMask, nullptr);
}

bool CatchInterrupts(const WakeSignal& interrupt, std::string& why) {
  g_interrupt = &interrupt;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // SIGHUP: the terminal or the session went away.
  if (sigaction(SIGINT, &action, nullptr) != 0 || sigaction(SIGTERM, &action, nullptr) != 0 ||
      sigaction(SIGHUP, &action, nullptr) != 0) {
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
