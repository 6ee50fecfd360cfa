// The window scenario's eyes: reads what selkin-update.exe shows on a Wine
// desktop (which window has the focus, a box's text, which buttons are
// enabled) and waits, with a deadline, until it shows what the scenario
// expects. The keys are pressed from outside, as a user would press them; this
// program only looks, and starts the second copy of the program.
//
// Usage: winui_window_probe.exe DESKTOP COMMAND [ARGUMENT]... SECONDS
//   box NAME            the focused window is a box of the program saying NAME's
//                       text: standin, confirm, completed, normal-mode, cancelled,
//                       help-missing (the help file is not beside the program),
//                       log-not-written (an update's log could not be written),
//                       log-folder-not-made (the log item cannot make the folder)
//   only-box NAME       as box NAME, and no other box of the program is shown,
//                       whether in front or behind
//   state idle|updating the main window's buttons are those of that state, it
//                       has the focus, one of its controls has the keyboard
//                       focus, and no other window of the program shows
//   focus CONTROL       the main window has the focus, and its control CONTROL
//                       (update, cancel, help, exit, port-list, rate-list) the
//                       keyboard focus
//   phase NAME PERCENT  the line under the progress bar reads NAME's text
//                       (prepare, transfer, verify), at PERCENT % or more
//   about               the focused window is the about box, with its texts
//   where               the main window is shown; prints its place on the
//                       desktop as WIDTHxHEIGHT+X+Y
//   closed              the main window is gone
//   window TITLE        the focused window has the title TITLE
//   gone TITLE          no window has the title TITLE
//   second-copy EXE     EXE (a Windows path) started on DESKTOP ends with status
//                       0 without ever showing a window
//   end-session         the session ends as a log-off ends it: asked first
//                       (WM_QUERYENDSESSION), the main window says no, as it
//                       must mid-update; then told (WM_ENDSESSION), it answers
//                       once its update has stopped, and goes
// Exit status 0 when it came to pass within SECONDS; 1, with what the desktop
// shows, when not; 2 for a wrong command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/ResultCodes.h"
#include "version/SelkinVersion.h"
#include "winui/HelpFile.h"
#include "winui/Win32Ui.h"
#include "words/AboutTexts.h"
#include "words/DialogTexts.h"
#include "words/PhaseTexts.h"
#include "words/ResultMessages.h"

namespace selkin::winui {
namespace {

using Clock = std::chrono::steady_clock;

// A message box's text control, as the system numbers it.
constexpr int kBoxTextId = 0xFFFF;
constexpr DWORD kLookEveryMs = 50;

std::string Text(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

std::string ClassOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof(name));
  return name;
}

std::vector<HWND> VisibleTopWindows() {
  std::vector<HWND> windows;
  EnumWindows(
      [](HWND window, LPARAM list) -> BOOL {
        if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

bool IsBox(HWND window) {
  return window != nullptr && ClassOf(window) == "#32770" &&
         GetDlgItem(window, kBoxTextId) != nullptr;
}

HWND MainWindow() {
  for (HWND window : VisibleTopWindows()) {
    if (Text(window) == kDialogTitle && GetDlgItem(window, IDC_BTN_UPDATE) != nullptr) {
      return window;
    }
  }
  return nullptr;
}

bool Enabled(HWND dialog, int id) {
  const HWND control = GetDlgItem(dialog, id);
  return control != nullptr && IsWindowEnabled(control) != FALSE;
}

// The control of `window` that has the keyboard focus, which belongs to the
// window's thread, not to this program's.
HWND FocusedControlOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus != nullptr && IsChild(window, info.hwndFocus) ? info.hwndFocus : nullptr;
}

// What a failed wait reports: every window on the desktop, the focused one first.
void DescribeDesktop() {
  const HWND focused = GetForegroundWindow();
  std::printf("the desktop shows:\n");
  for (HWND window : VisibleTopWindows()) {
    std::printf("  %s\"%s\" (%s)", window == focused ? "[focused] " : "", Text(window).c_str(),
                ClassOf(window).c_str());
    if (IsBox(window)) std::printf(" saying \"%s\"", Text(GetDlgItem(window, kBoxTextId)).c_str());
    if (GetDlgItem(window, IDC_BTN_UPDATE) != nullptr) {
      std::printf(" Update %s, Cancel %s, Exit %s, phase \"%s\" %s",
                  Enabled(window, IDC_BTN_UPDATE) ? "on" : "off",
                  Enabled(window, IDC_BTN_CANCEL) ? "on" : "off",
                  Enabled(window, IDOK) ? "on" : "off",
                  Text(GetDlgItem(window, IDC_PHASE_TEXT)).c_str(),
                  Text(GetDlgItem(window, IDC_PERCENT_TEXT)).c_str());
      const HWND focus = FocusedControlOf(window);
      std::printf(", keyboard focus on %s",
                  focus != nullptr ? std::to_string(GetDlgCtrlID(focus)).c_str() : "none");
    }
    std::printf("\n");
  }
  if (focused == nullptr) std::printf("  (no window has the focus)\n");
}

bool WaitUntil(double seconds, const std::function<bool()>& holds) {
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  for (;;) {
    if (holds()) return true;
    if (Clock::now() >= deadline) return false;
    Sleep(kLookEveryMs);
  }
}

// How a box that the log writer fills in begins; the rest names the folder
// and the system's reason.
constexpr const char* kLogNotWrittenLead = "The update log could not be written";

// A box's text, or its start where the box adds more (a file's or folder's name).
const char* BoxText(const std::string& name) {
  if (name == "help-missing") return kHelpFileMissingText;
  if (name == "log-not-written") return kLogNotWrittenLead;
  if (name == "log-folder-not-made") return kLogFolderNotMadeText;
  if (name == "standin") return kStandInWarningText;
  if (name == "confirm") return kConfirmText;
  if (name == "completed") return kCompletedText;
  if (name == "normal-mode") return kNormalModeText;
  if (name == "cancelled") return ResultMessageFor(ERR_CANCELLED);
  return nullptr;
}

const char* PhaseText(const std::string& name) {
  if (name == "prepare") return PhaseTextFor(PHASE_PREPARE);
  if (name == "transfer") return PhaseTextFor(PHASE_TRANSFER);
  if (name == "verify") return PhaseTextFor(PHASE_VERIFY);
  return nullptr;
}

bool ProgramBoxSays(HWND window, const char* text) {
  if (!IsBox(window) || Text(window) != kDialogTitle) return false;
  const std::string said = Text(GetDlgItem(window, kBoxTextId));
  const bool begins =
      text == kHelpFileMissingText || text == kLogNotWrittenLead || text == kLogFolderNotMadeText;
  return begins ? said.rfind(text, 0) == 0 : said == text;
}

bool FocusedBoxSays(const char* text) {
  return ProgramBoxSays(GetForegroundWindow(), text);
}

int ProgramBoxCount() {
  int count = 0;
  for (HWND window : VisibleTopWindows()) {
    if (IsBox(window) && Text(window) == kDialogTitle) ++count;
  }
  return count;
}

DWORD ProcessOf(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process;
}

// No other window of the program shows: a box or about box left behind the
// main window would still run its loop and take the window's keys.
bool ShownAlone(HWND main) {
  for (HWND window : VisibleTopWindows()) {
    if (window != main && ProcessOf(window) == ProcessOf(main)) return false;
  }
  return true;
}

int ControlId(const std::string& name) {
  if (name == "update") return IDC_BTN_UPDATE;
  if (name == "cancel") return IDC_BTN_CANCEL;
  if (name == "help") return IDC_BTN_HELP;
  if (name == "exit") return IDOK;
  if (name == "port-list") return IDC_PORT_LIST;
  if (name == "rate-list") return IDC_RATE_LIST;
  return 0;
}

bool MainWindowFocusedOn(int id) {
  const HWND main = MainWindow();
  return main != nullptr && GetForegroundWindow() == main &&
         FocusedControlOf(main) == GetDlgItem(main, id);
}

bool MainWindowIn(bool updating) {
  const HWND main = MainWindow();
  return main != nullptr && GetForegroundWindow() == main && FocusedControlOf(main) != nullptr &&
         ShownAlone(main) && Enabled(main, IDC_BTN_UPDATE) == !updating &&
         Enabled(main, IDOK) == !updating && Enabled(main, IDC_BTN_CANCEL) == updating &&
         Enabled(main, IDC_BTN_HELP);
}

bool PhaseReached(const char* text, int percent) {
  const HWND main = MainWindow();
  return main != nullptr && Text(GetDlgItem(main, IDC_PHASE_TEXT)) == text &&
         std::atoi(Text(GetDlgItem(main, IDC_PERCENT_TEXT)).c_str()) >= percent;
}

// The about box's two lines follow its icon.
bool FocusedAboutBox() {
  const HWND focused = GetForegroundWindow();
  if (focused == nullptr || Text(focused) != kAboutTitle) return false;
  const HWND icon = GetWindow(focused, GW_CHILD);
  const HWND version = icon != nullptr ? GetWindow(icon, GW_HWNDNEXT) : nullptr;
  const HWND notice = version != nullptr ? GetWindow(version, GW_HWNDNEXT) : nullptr;
  return notice != nullptr && Text(version) == std::string(kAboutVersionLead) + SelkinVersion() &&
         Text(notice) == MakersNotice();
}

bool TitleShown(const std::string& title) {
  for (HWND window : VisibleTopWindows()) {
    if (Text(window) == title) return true;
  }
  return false;
}

bool WindowOfProcess(DWORD process) {
  for (HWND window : VisibleTopWindows()) {
    if (ProcessOf(window) == process) return true;
  }
  return false;
}

// Starts the program on the desktop and watches it until it ends.
bool SecondCopyEndsUnseen(const std::string& exe, std::string desktop, double seconds) {
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.lpDesktop = desktop.data();
  PROCESS_INFORMATION process{};
  std::string commandLine = "\"" + exe + "\"";
  if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::printf("could not start %s: error %lu\n", exe.c_str(), GetLastError());
    return false;
  }
  CloseHandle(process.hThread);
  const auto start = Clock::now();
  bool windowShown = false;
  const bool ended = WaitUntil(seconds, [&] {
    windowShown = windowShown || WindowOfProcess(process.dwProcessId);
    return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
  });
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  DWORD status = 0;
  if (!ended) {
    std::printf("the second copy still runs after %.1f s\n", took);
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  if (windowShown) std::printf("the second copy showed a window\n");
  if (ended) std::printf("the second copy ended with status %lu after %.2f s\n", status, took);
  return ended && !windowShown && status == 0;
}

bool SessionEndIsHeldThenWaitedFor(double seconds) {
  HWND main = nullptr;
  WaitUntil(seconds, [&] { return (main = MainWindow()) != nullptr; });
  if (main == nullptr) {
    std::printf("no main window to end the session of; ");
    return false;
  }
  const auto patience = static_cast<UINT>(seconds * 1000);
  DWORD_PTR answer = TRUE;
  if (SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, patience,
                          &answer) == 0) {
    std::printf("WM_QUERYENDSESSION got no answer (error %lu); ", GetLastError());
    return false;
  }
  if (answer != FALSE) {
    std::printf("the window let the session end mid-update; ");
    return false;
  }
  if (SendMessageTimeoutA(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, patience,
                          &answer) == 0) {
    std::printf("WM_ENDSESSION did not return (error %lu); ", GetLastError());
    return false;
  }
  if (!WaitUntil(seconds, [] { return MainWindow() == nullptr; })) {
    std::printf("the window stayed after WM_ENDSESSION; ");
    return false;
  }
  return true;
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: winui_window_probe DESKTOP "
      "box|only-box|state|focus|phase|about|where|closed|window|gone|second-copy|end-session "
      "[ARGUMENT]... SECONDS\n");
  return 2;
}

int Run(const std::vector<std::string>& args) {
  if (args.size() < 3) return Usage();
  const std::string& desktopName = args[0];
  const std::string& command = args[1];
  const double seconds = std::atof(args.back().c_str());
  const std::vector<std::string> operands(args.begin() + 2, args.end() - 1);

  // The windows of another desktop are seen only from a thread on it; the
  // desktop may still be on its way.
  HDESK desktop = nullptr;
  WaitUntil(seconds, [&] {
    desktop = OpenDesktopA(desktopName.c_str(), 0, FALSE, GENERIC_ALL);
    return desktop != nullptr;
  });
  if (desktop == nullptr || !SetThreadDesktop(desktop)) {
    std::printf("no desktop %s (error %lu)\n", desktopName.c_str(), GetLastError());
    return 1;
  }

  std::function<bool()> holds;
  std::string expected;
  if (command == "box" && operands.size() == 1 && BoxText(operands[0]) != nullptr) {
    const char* text = BoxText(operands[0]);
    holds = [text] { return FocusedBoxSays(text); };
    expected = std::string("a box saying \"") + text + "\"";
  } else if (command == "only-box" && operands.size() == 1 && BoxText(operands[0]) != nullptr) {
    const char* text = BoxText(operands[0]);
    holds = [text] { return FocusedBoxSays(text) && ProgramBoxCount() == 1; };
    expected = std::string("one box of the program, focused, saying \"") + text + "\"";
  } else if (command == "state" && operands.size() == 1 &&
             (operands[0] == "idle" || operands[0] == "updating")) {
    const bool updating = operands[0] == "updating";
    holds = [updating] { return MainWindowIn(updating); };
    expected = "the main window, focused, " + operands[0];
  } else if (command == "focus" && operands.size() == 1 && ControlId(operands[0]) != 0) {
    const int id = ControlId(operands[0]);
    holds = [id] { return MainWindowFocusedOn(id); };
    expected = "the main window, focused, with the keyboard focus on " + operands[0];
  } else if (command == "phase" && operands.size() == 2 && PhaseText(operands[0]) != nullptr) {
    const char* text = PhaseText(operands[0]);
    const int percent = std::atoi(operands[1].c_str());
    holds = [text, percent] { return PhaseReached(text, percent); };
    expected = std::string("\"") + text + "\" at " + operands[1] + "% or more";
  } else if (command == "about" && operands.empty()) {
    holds = FocusedAboutBox;
    expected = std::string("the about box \"") + kAboutTitle + "\" with its texts";
  } else if (command == "where" && operands.empty()) {
    holds = [] { return MainWindow() != nullptr; };
    expected = "the main window";
  } else if (command == "closed" && operands.empty()) {
    holds = [] { return MainWindow() == nullptr; };
    expected = "no main window";
  } else if (command == "window" && operands.size() == 1) {
    const std::string title = operands[0];
    holds = [title] { return Text(GetForegroundWindow()) == title; };
    expected = "the window \"" + title + "\", focused";
  } else if (command == "gone" && operands.size() == 1) {
    const std::string title = operands[0];
    holds = [title] { return !TitleShown(title); };
    expected = "no window \"" + title + "\"";
  } else if (command == "end-session" && operands.empty()) {
    if (SessionEndIsHeldThenWaitedFor(seconds)) return 0;
    DescribeDesktop();
    return 1;
  } else if (command == "second-copy" && operands.size() == 1) {
    if (SecondCopyEndsUnseen(operands[0], desktopName, seconds)) return 0;
    DescribeDesktop();
    return 1;
  } else {
    return Usage();
  }

  if (WaitUntil(seconds, holds)) {
    RECT place{};
    if (command == "where" && GetWindowRect(MainWindow(), &place)) {
      std::printf("%ldx%ld+%ld+%ld\n", place.right - place.left, place.bottom - place.top,
                  place.left, place.top);
    }
    return 0;
  }
  std::printf("waited %s s for %s; ", args.back().c_str(), expected.c_str());
  DescribeDesktop();
  return 1;
}

}  // namespace
}  // namespace selkin::winui

int main(int argc, char** argv) {
  return selkin::winui::Run(std::vector<std::string>(argv + 1, argv + argc));
}
