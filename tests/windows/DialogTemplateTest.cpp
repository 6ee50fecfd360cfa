// The Windows window's dialogs as the resource script makes them, on a real
// (virtual) display under Wine: every control's id, class, styles, place in
// dialog units and tab order; the about box's texts; the main dialog opened on
// the simulated radio, Idle, with the about item last in its window menu.
// Nothing here shows a message box.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "engine/Sleeper.h"
#include "sim/SimSerialDriver.h"
#include "ui/core/AboutTexts.h"
#include "ui/core/DialogTexts.h"
#include "version/SelkinVersion.h"
#include "winui/AboutDlg.h"
#include "winui/ComboBoxListView.h"
#include "winui/UpdateDlg.h"
#include "winui/Win32Ui.h"

namespace selkin::winui {
namespace {

// The progress bar's class, as the program readies it at start.
const bool kControlsReady = [] {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
  return InitCommonControlsEx(&controls) != FALSE;
}();

struct ControlRow {
  int id;
  const char* windowClass;
  const char* text;
  DWORD style;      // what the control must have of...
  DWORD styleMask;  // ...these bits
  int x, y, width, height;
  bool heightAsGiven;  // a combo box's height includes its dropped-down list
};

constexpr DWORD kFlags = WS_VISIBLE | WS_DISABLED | WS_TABSTOP | WS_GROUP | WS_BORDER | WS_VSCROLL;
constexpr DWORD kButton = kFlags | BS_TYPEMASK;
constexpr DWORD kStatic = kFlags | SS_TYPEMASK | SS_NOPREFIX;
// The window keeps neither bit: a combo box hands its scroll bar to its list,
// and a progress bar draws its border as an edge.
constexpr DWORD kCombo = (kFlags & ~static_cast<DWORD>(WS_VSCROLL)) | 0x3 | CBS_SORT;
constexpr DWORD kProgress = kFlags & ~static_cast<DWORD>(WS_BORDER);

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  return name;
}

// The controls in template order, which is also the tab order.
std::vector<HWND> Children(HWND dialog) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

void ExpectControls(HWND dialog, const std::vector<ControlRow>& rows) {
  const std::vector<HWND> children = Children(dialog);
  ASSERT_EQ(children.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ControlRow& row = rows[i];
    const HWND control = children[i];
    SCOPED_TRACE("control " + std::to_string(i) + " (" + std::to_string(row.id) + ")");
    EXPECT_EQ(LOWORD(GetDlgCtrlID(control)), LOWORD(row.id));
    EXPECT_EQ(Lower(ClassOf(control)), Lower(row.windowClass));
    if (row.text != nullptr) {
      EXPECT_EQ(WindowText(control), row.text);
    }
    const auto style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    EXPECT_EQ(style & row.styleMask, row.style) << std::hex << style;

    // The dialog manager turns place and size into pixels each on its own.
    RECT expected{row.x, row.y, row.width, row.height};
    MapDialogRect(dialog, &expected);
    expected.right += expected.left;
    expected.bottom += expected.top;
    RECT actual{};
    GetWindowRect(control, &actual);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    if (row.width > 0) {
      EXPECT_EQ(actual.right, expected.right);
    }
    if (row.heightAsGiven) {
      EXPECT_EQ(actual.bottom, expected.bottom);
    }
  }
}

int selChanges = 0;

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) ++selChanges;
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

class TemplateTest : public ::testing::Test {
 protected:
  HWND Open(int templateId) {
    EXPECT_TRUE(kControlsReady);
    dialog_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), nullptr,
                                 PlainDialogProc, 0);
    return dialog_;
  }
  void TearDown() override {
    if (dialog_ != nullptr) DestroyWindow(dialog_);
  }
  HWND dialog_ = nullptr;
};

TEST_F(TemplateTest, MainDialogHasItsControlsPlacesStylesAndTabOrder) {
  const HWND dialog = Open(IDD_UPDATE_DIALOG);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WindowText(dialog), kDialogTitle);

  const auto style = static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE));
  const DWORD wanted = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  EXPECT_EQ(style & wanted, wanted);
  EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0U);  // no maximise box, fixed size
  EXPECT_NE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  RECT size{0, 0, 275, 104};
  MapDialogRect(dialog, &size);
  RECT client{};
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);

  const DWORD tab = WS_VISIBLE | WS_TABSTOP;
  ExpectControls(
      dialog,
      {
          {IDC_BTN_UPDATE, "Button", "&Update", tab | BS_DEFPUSHBUTTON, kButton, 218, 7, 50, 14,
           true},
          {IDC_BTN_CANCEL, "Button", "&Cancel", tab | WS_DISABLED | BS_PUSHBUTTON, kButton, 218, 32,
           50, 14, true},
          {IDC_BTN_HELP, "Button", "&Help", tab | BS_PUSHBUTTON, kButton, 218, 58, 50, 14, true},
          {IDOK, "Button", "&Exit", tab | BS_PUSHBUTTON, kButton, 218, 84, 50, 13, true},
          {IDC_PORT_LIST, "ComboBox", nullptr, tab | CBS_DROPDOWNLIST, kCombo, 51, 7, 55, 42,
           false},
          {IDC_RATE_LIST, "ComboBox", nullptr, tab | CBS_DROPDOWNLIST, kCombo, 51, 33, 55, 74,
           false},
          {IDC_STATIC, "Static", "Com Port:", WS_VISIBLE | WS_GROUP | SS_LEFT, kStatic, 7, 10, 38,
           11, true},
          {IDC_STATIC, "Static", "Baud Rate:", WS_VISIBLE | WS_GROUP | SS_LEFT, kStatic, 7, 35, 39,
           11, true},
          {IDC_PROGRESS, PROGRESS_CLASSA, nullptr, WS_VISIBLE | WS_DISABLED, kProgress, 32, 69, 170,
           12, true},
          {IDC_PHASE_TEXT, "Static", "", WS_VISIBLE | WS_GROUP | SS_CENTER, kStatic, 30, 83, 175,
           11, true},
          {IDC_PERCENT_TEXT, "Static", "", WS_VISIBLE | WS_GROUP | SS_RIGHT, kStatic, 101, 56, 21,
           11, true},
      });
}

TEST_F(TemplateTest, AboutBoxTemplateHasItsControls) {
  const HWND dialog = Open(IDD_ABOUTBOX);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WindowText(dialog), kAboutTitle);
  const auto style = static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE));
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), static_cast<DWORD>(WS_CAPTION | WS_SYSMENU));
  EXPECT_EQ(style & WS_MINIMIZEBOX, 0U);
  // The icon's static takes the icon's size.
  ExpectControls(
      dialog,
      {
          {IDC_STATIC, "Static", nullptr, WS_VISIBLE | SS_ICON, kStatic, 11, 17, 0, 0, false},
          {IDC_STATIC, "Static", nullptr, WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX, kStatic,
           43, 11, 130, 8, true},
          {IDC_STATIC, "Static", nullptr, WS_VISIBLE | WS_GROUP | SS_LEFT, kStatic, 43, 25, 149, 17,
           true},
          {IDOK, "Button", "OK", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, kButton,
           208, 7, 50, 14, true},
      });
}

TEST_F(TemplateTest, PortListViewFillsTheComboBoxWithoutSelectionEvents) {
  const HWND dialog = Open(IDD_UPDATE_DIALOG);
  ASSERT_NE(dialog, nullptr);
  ComboBoxListView list;
  list.Bind(GetDlgItem(dialog, IDC_PORT_LIST));
  selChanges = 0;
  for (const char* port : {"COM16", "COM2", "COM1"}) list.AddString(port);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetSelectedText(6), "");  // nothing selected yet
  list.SelectFirst();
  EXPECT_EQ(list.GetSelectedText(6), "COM16");  // appended, not sorted
  EXPECT_EQ(list.GetSelectedText(4), "COM");    // cut to the limit, terminator included
  list.DeleteFirst();
  list.SelectFirst();
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetSelectedText(6), "COM2");
  EXPECT_EQ(selChanges, 0);
}

// Runs `look` on a window of this thread titled `title` once it is up (from a
// thread timer, inside the window's own modal loop), then closes it with `close`.
class WhenShown {
 public:
  WhenShown(const char* title, std::function<void(HWND)> look, UINT closeMessage,
            WPARAM closeWParam)
      : title_(title), look_(std::move(look)), message_(closeMessage), wParam_(closeWParam) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 100, &WhenShown::OnTimer);
  }
  ~WhenShown() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  bool Seen() const { return seen_; }

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    WhenShown* self = current_;
    if (self == nullptr || self->seen_) return;
    EnumThreadWindows(GetCurrentThreadId(), &WhenShown::Visit, reinterpret_cast<LPARAM>(self));
  }
  static BOOL CALLBACK Visit(HWND window, LPARAM context) {
    auto* self = reinterpret_cast<WhenShown*>(context);
    if (WindowText(window) != self->title_ || !IsWindowVisible(window)) return TRUE;
    self->seen_ = true;
    self->look_(window);
    PostMessageA(window, self->message_, self->wParam_, 0);
    return FALSE;
  }

  static inline WhenShown* current_ = nullptr;
  std::string title_;
  std::function<void(HWND)> look_;
  UINT message_;
  WPARAM wParam_;
  UINT_PTR timer_ = 0;
  bool seen_ = false;
};

TEST(AboutDlgTest, ShowsTheVersionAndTheMakersNotice) {
  std::vector<std::string> texts;
  WhenShown closer(
      kAboutTitle,
      [&](HWND about) {
        for (HWND child : Children(about)) texts.push_back(WindowText(child));
      },
      WM_COMMAND, IDOK);
  CAboutDlg about(GetModuleHandleA(nullptr));
  EXPECT_EQ(about.DoModal(nullptr), IDOK);
  ASSERT_TRUE(closer.Seen());
  ASSERT_EQ(texts.size(), 4U);
  EXPECT_EQ(texts[1], std::string(kAboutVersionLead) + SelkinVersion());
  EXPECT_EQ(texts[2], MakersNotice());
}

class NoPause final : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds) override {}
};

TEST(UpdateDlgTest, OpensIdleOnTheRadiosPortAndEscapeLeavesItOpen) {
  sim::SimSerialDriver radio(sim::RadioOptions{}, "COM1");
  NoPause pause;
  CUpdateDlg dialog(GetModuleHandleA(nullptr), radio, pause);

  struct Look {
    std::string port, rate, lastMenuItem;
    UINT aboutState = 0, closeState = 0;
    bool updateEnabled = false, cancelEnabled = true, progressEnabled = true;
  } look;
  WhenShown closer(
      kDialogTitle,
      [&](HWND window) {
        look.port = WindowText(GetDlgItem(window, IDC_PORT_LIST));
        look.rate = WindowText(GetDlgItem(window, IDC_RATE_LIST));
        look.updateEnabled = IsWindowEnabled(GetDlgItem(window, IDC_BTN_UPDATE)) != FALSE;
        look.cancelEnabled = IsWindowEnabled(GetDlgItem(window, IDC_BTN_CANCEL)) != FALSE;
        look.progressEnabled = IsWindowEnabled(GetDlgItem(window, IDC_PROGRESS)) != FALSE;
        const HMENU menu = GetSystemMenu(window, FALSE);
        const int last = GetMenuItemCount(menu) - 1;
        char text[128] = {};
        GetMenuStringA(menu, static_cast<UINT>(last), text, sizeof(text), MF_BYPOSITION);
        look.lastMenuItem = text;
        look.aboutState = GetMenuState(menu, IDM_ABOUTBOX, MF_BYCOMMAND);
        look.closeState = GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
        // Through the dialog's own loop, as a key press comes, before the Exit below.
        PostMessageA(GetDlgItem(window, IDC_BTN_UPDATE), WM_KEYDOWN, VK_ESCAPE, 0);
      },
      WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));

  // Had Escape closed the dialog, it would have ended with IDCANCEL before Exit came.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ASSERT_TRUE(closer.Seen());
  EXPECT_EQ(look.port, "COM1");
  EXPECT_EQ(look.rate, "Auto");
  EXPECT_TRUE(look.updateEnabled);
  EXPECT_FALSE(look.cancelEnabled);
  EXPECT_FALSE(look.progressEnabled);
  EXPECT_EQ(look.lastMenuItem, kAboutMenuText);
  EXPECT_EQ(look.aboutState & MF_GRAYED, 0U);
  EXPECT_EQ(look.closeState & MF_GRAYED, 0U);
}

}  // namespace
}  // namespace selkin::winui

// Wine draws a desktop on the display of the process that first uses it, and a
// process keeps the drawing of the desktop it started on. The prefix's default
// desktop belongs to the tests that run without a display, so the suite runs
// in a copy of this program started on a desktop of its own, which Wine then
// draws on this process's (virtual) display.
namespace {

constexpr const char* kOnOwnDesktop = "SELKIN_DIALOG_TESTS_ON_OWN_DESKTOP";

int RunOnOwnDesktop() {
  std::string name = "SelkinDialogTests-" + std::to_string(GetCurrentProcessId());
  const HDESK desktop = CreateDesktopA(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  if (desktop == nullptr) return 1;
  SetEnvironmentVariableA(kOnOwnDesktop, "1");
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.lpDesktop = name.data();
  PROCESS_INFORMATION child{};
  std::string commandLine = GetCommandLineA();
  DWORD status = 1;
  if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &child) != FALSE) {
    WaitForSingleObject(child.hProcess, INFINITE);
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  CloseDesktop(desktop);
  return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (GetEnvironmentVariableA(kOnOwnDesktop, nullptr, 0) == 0) return RunOnOwnDesktop();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
