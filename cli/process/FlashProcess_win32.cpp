#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "cli/process/FlashProcess.h"
#include "serial/TransmitPacer.h"
#include "serial/Win32.h"
#include "sim/RadioOptions.h"
#include "sim/SimSerialDriver.h"

namespace selkin {

namespace {

// Raised by Ctrl-C: the update's cancel, or the prompt's "n".
std::atomic<const WakeSignal*> g_interrupt{nullptr};

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleControl(DWORD event) {
  const WakeSignal* wake = g_interrupt.load();
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && wake != nullptr) {
    wake->Notify();
    return TRUE;
  }
  return FALSE;  // closing the console or logging off: the default ends the process
}

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != FALSE;
}

// No pseudo-terminal here: the radio lives in this process, and the writes
// are paced as the platform driver's are.
class InProcessRadioLink final : public SimulatedRadioLink {
 public:
  explicit InProcessRadioLink(bool pace) : radio_(Options(pace)), paced_(radio_) {
    resolver_ = [](const char* name) {
      return name != nullptr && std::strcmp(name, "COM1") == 0 ? std::string("COM1")
                                                               : std::string();
    };
  }
  SerialDriver& Driver() override { return paced_; }
  const PortResolver& Resolver() const override { return resolver_; }
  std::string Where() const override { return "COM1, inside this program"; }
  void Stop() override {}

 private:
  static sim::RadioOptions Options(bool pace) {
    sim::RadioOptions options;
    options.pace = pace;
    return options;
  }
  sim::SimSerialDriver radio_;
  TransmitPacer paced_;
  PortResolver resolver_;
};

}  // namespace

void IgnoreBrokenPipes() {
  // Windows raises no signal for a closed pipe; the write just fails.
}

void HoldInterrupts() {}

void ReleaseInterrupts() {}

bool CatchInterrupts(const WakeSignal& interrupt, std::string& why) {
  g_interrupt = &interrupt;
  if (SetConsoleCtrlHandler(OnConsoleControl, TRUE)) return true;
  why = "SetConsoleCtrlHandler failed (" + std::to_string(GetLastError()) + ")";
  return false;
}

// A console read that Ctrl-C cuts short ends as the end of the input; one
// that is not cut short ends with the next line, which is then not taken.
struct PromptStop::Parts {
  WakeSignal stop;
  bool handled = false;
};

PromptStop::PromptStop() : parts_(std::make_unique<Parts>()) {
  g_interrupt = &parts_->stop;
  parts_->handled = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != FALSE;
}

PromptStop::~PromptStop() {
  if (parts_->handled) SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  g_interrupt = nullptr;
}

std::istream& PromptStop::Input() {
  return std::cin;
}

bool PromptStop::Stopped() const {
  return parts_->stop.Wait(std::chrono::nanoseconds::zero());
}

bool TextTakesUtf8() {
  return GetConsoleOutputCP() == CP_UTF8;
}

bool StandardInputIsTerminal() {
  return IsConsole(STD_INPUT_HANDLE);
}

bool StandardOutputIsTerminal() {
  return IsConsole(STD_OUTPUT_HANDLE);
}

bool StandardErrorIsTerminal() {
  return IsConsole(STD_ERROR_HANDLE);
}

// A console write does not stop as a POSIX terminal after Ctrl-S does.
std::ostream& UpdateOutput() {
  return std::cout;
}

// Both on the console: a program's handles cannot be told apart further.
bool TraceSharesProgressTerminal() {
  return IsConsole(STD_OUTPUT_HANDLE) && IsConsole(STD_ERROR_HANDLE);
}

namespace {

// Puts the console's output mode back as it was when it goes.
struct ConsoleMode {
  ConsoleMode(HANDLE h, DWORD m) : handle(h), mode(m) {}
  ~ConsoleMode() { SetConsoleMode(handle, mode); }
  HANDLE handle;
  DWORD mode;
};

}  // namespace

ProgressTerminal ChooseProgressTerminal(bool json, bool trace) {
  const DWORD which = json ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
  const HANDLE handle = GetStdHandle(which);
  ProgressTerminal terminal;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) == FALSE) return terminal;
  // The other output on the console too.
  if (trace && IsConsole(STD_ERROR_HANDLE)) return terminal;
  if (json && IsConsole(STD_OUTPUT_HANDLE)) return terminal;
  // The redraw moves the cursor with the sequences a terminal takes; a
  // console that will not take them gets a line per phase.
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
    if (SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == FALSE) return terminal;
    terminal.traits.keep = std::make_shared<const ConsoleMode>(handle, mode);
  }
  terminal.redraw = true;
  // The visible window, asked at every tick.
  terminal.traits.size = [handle] {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(handle, &info) == FALSE) return TerminalSize{};
    return TerminalSize{info.srWindow.Right - info.srWindow.Left + 1,
                        info.srWindow.Bottom - info.srWindow.Top + 1};
  };
  if (GetConsoleOutputCP() == CP_UTF8) terminal.traits.ellipsis = "\xE2\x80\xA6";
  return terminal;
}

std::unique_ptr<SimulatedRadioLink> StartSimulatedRadio(bool pace, std::string& /*error*/) {
  return std::make_unique<InProcessRadioLink>(pace);
}

}  // namespace selkin
