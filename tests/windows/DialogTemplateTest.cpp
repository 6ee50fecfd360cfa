// The Windows window's dialogs as the resource script makes them, on a real
// (virtual) display under Wine, against the layouts they are written from:
// the templates as stored, and every control's id, class, styles, place in
// dialog units and tab order in the window; the about box's texts; the main
// dialog opened on the simulated radio, Idle, with the about item and the log
// item last in its window menu; an update's log in the local application
// data folder.
// Nothing here shows a message box.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialog/DialogLayout.h"
#include "engine/Sleeper.h"
#include "sim/SimSerialDriver.h"
#include "updatelog/LogLocation.h"
#include "version/SelkinVersion.h"
#include "winui/AboutDlg.h"
#include "winui/ComboBoxEntries.h"
#include "winui/UpdateDlg.h"
#include "winui/Win32Ui.h"
#include "words/AboutTexts.h"
#include "words/DialogTexts.h"

namespace selkin::winui {
namespace {

// The progress bar's class, as the program readies it at start.
const bool kControlsReady = [] {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
  return InitCommonControlsEx(&controls) != FALSE;
}();

// How the window shows a control of each kind: its class, the style bits that
// make it that kind, and which of its template's style bits it keeps. The
// window keeps neither WS_VSCROLL of a combo box, which hands its scroll bar
// to its list, nor WS_BORDER of a progress bar, which draws it as an edge.
struct KindInWindow {
  const char* windowClass;
  DWORD kindStyle;
  DWORD kept;
};

constexpr DWORD kFlags = WS_VISIBLE | WS_DISABLED | WS_TABSTOP | WS_GROUP | WS_BORDER | WS_VSCROLL;
constexpr DWORD kButton = kFlags | BS_TYPEMASK;
constexpr DWORD kStatic = kFlags | SS_TYPEMASK | SS_NOPREFIX;
constexpr DWORD kCombo = (kFlags & ~static_cast<DWORD>(WS_VSCROLL)) | 0x3 | CBS_SORT;
constexpr DWORD kProgress = kFlags & ~static_cast<DWORD>(WS_BORDER);

KindInWindow InWindow(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton:
      return {"Button", BS_PUSHBUTTON, kButton};
    case ControlKind::DefPushButton:
      return {"Button", BS_DEFPUSHBUTTON, kButton};
    case ControlKind::DropDownList:
      return {"ComboBox", CBS_DROPDOWNLIST, kCombo};
    case ControlKind::TextLeft:
      return {"Static", SS_LEFT, kStatic};
    case ControlKind::TextCentre:
      return {"Static", SS_CENTER, kStatic};
    case ControlKind::TextRight:
      return {"Static", SS_RIGHT, kStatic};
    case ControlKind::Icon:
      return {"Static", SS_ICON, kStatic};
    case ControlKind::ProgressBar:
      return {PROGRESS_CLASSA, 0, kProgress};
  }
  return {"", 0, 0};
}

// The template's atom for a control class, where it names one by number.
WORD ClassAtom(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
      return 0x80;
    case ControlKind::DropDownList:
      return 0x85;
    case ControlKind::ProgressBar:
      return 0;
    default:
      return 0x82;
  }
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string WindowText(HWND window) {
  char text[1024] = {};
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

// The dialog window against its layout: caption, styles, size, and every
// control's id, class, text, styles, place in dialog units and order.
void ExpectWindowFollowsLayout(HWND dialog, const DialogLayout& layout) {
  EXPECT_EQ(WindowText(dialog), layout.caption);
  // The styles a window keeps of its template; the DS_ ones only shape the template.
  constexpr DWORD kWindowStyles = WS_POPUP | WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CAPTION |
                                  WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  const auto style = static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE));
  EXPECT_EQ(style & kWindowStyles, layout.styles & kWindowStyles) << std::hex << style;
  const auto exStyle = static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE));
  EXPECT_EQ(exStyle & WS_EX_APPWINDOW, layout.exStyles & WS_EX_APPWINDOW) << std::hex << exStyle;
  RECT size{0, 0, layout.width, layout.height};
  MapDialogRect(dialog, &size);
  RECT client{};
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);

  const std::vector<HWND> children = Children(dialog);
  ASSERT_EQ(children.size(), layout.controls.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    const DialogControl& row = layout.controls[i];
    const HWND control = children[i];
    SCOPED_TRACE("control " + std::to_string(i) + " (" + row.name + ")");
    const KindInWindow kind = InWindow(row.kind);
    EXPECT_EQ(LOWORD(GetDlgCtrlID(control)), LOWORD(row.id));
    EXPECT_EQ(Lower(ClassOf(control)), Lower(kind.windowClass));
    if (row.text != nullptr) {
      EXPECT_EQ(WindowText(control), row.text);
    }
    const auto controlStyle = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    EXPECT_EQ(controlStyle & kind.kept, (WS_VISIBLE | kind.kindStyle | row.styles) & kind.kept)
        << std::hex << controlStyle;

    // The dialog manager turns place and size into pixels each on its own. A
    // list's height includes its dropped-down list, and an icon takes the
    // icon's size.
    RECT expected{row.place.x, row.place.y, row.place.width, row.place.height};
    MapDialogRect(dialog, &expected);
    expected.right += expected.left;
    expected.bottom += expected.top;
    RECT actual{};
    GetWindowRect(control, &actual);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    if (row.kind != ControlKind::Icon) {
      EXPECT_EQ(actual.right, expected.right);
    }
    if (row.kind != ControlKind::Icon && row.kind != ControlKind::DropDownList) {
      EXPECT_EQ(actual.bottom, expected.bottom);
    }
  }
}

// Reads a DLGTEMPLATEEX from the program's resources: what the window drops
// (a list's scroll bar, a bar's border, the lists' full heights) is still here.
class TemplateReader {
 public:
  explicit TemplateReader(int templateId) {
    const HMODULE module = GetModuleHandleA(nullptr);
    const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(templateId), RT_DIALOG);
    const HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    data_ = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    size_ = found != nullptr ? SizeofResource(module, found) : 0;
  }
  bool Found() const { return data_ != nullptr; }
  bool Overrun() const { return overrun_; }

  template <typename T>
  T Read() {
    T value{};
    if (offset_ + sizeof(T) > size_) {
      overrun_ = true;
      return value;
    }
    std::memcpy(&value, data_ + offset_, sizeof(T));
    offset_ += sizeof(T);
    return value;
  }
  // A string, or a number where the first word is 0xFFFF (given as "#n").
  std::string ReadNameOrNumber() {
    const auto first = Read<WORD>();
    if (first == 0xFFFF) return "#" + std::to_string(Read<WORD>());
    std::string text;
    for (WORD c = first; c != 0 && !overrun_; c = Read<WORD>()) text += static_cast<char>(c);
    return text;
  }
  void AlignToDword() { offset_ = (offset_ + 3) & ~static_cast<std::size_t>(3); }

 private:
  const BYTE* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t offset_ = 0;
  bool overrun_ = false;
};

void ExpectTemplateFollowsLayout(const DialogLayout& layout) {
  TemplateReader in(layout.id);
  ASSERT_TRUE(in.Found());
  EXPECT_EQ(in.Read<WORD>(), 1);       // version
  EXPECT_EQ(in.Read<WORD>(), 0xFFFF);  // an extended template
  in.Read<DWORD>();                    // help id
  EXPECT_EQ(in.Read<DWORD>(), layout.exStyles);
  EXPECT_EQ(in.Read<DWORD>(), layout.styles);
  const auto count = in.Read<WORD>();
  const auto place = [&in] {
    std::vector<int> numbers;
    for (int i = 0; i < 4; ++i) numbers.push_back(in.Read<short>());
    return numbers;
  };
  EXPECT_EQ(place(), (std::vector<int>{0, 0, layout.width, layout.height}));
  EXPECT_EQ(in.ReadNameOrNumber(), "");  // no menu
  EXPECT_EQ(in.ReadNameOrNumber(), "");  // the dialog class
  EXPECT_EQ(in.ReadNameOrNumber(), layout.caption);
  EXPECT_EQ(in.Read<WORD>(), layout.fontPoints);
  in.Read<WORD>();  // weight
  in.Read<BYTE>();  // italic
  in.Read<BYTE>();  // character set
  EXPECT_EQ(in.ReadNameOrNumber(), layout.fontName);

  ASSERT_EQ(count, layout.controls.size());
  for (const DialogControl& row : layout.controls) {
    SCOPED_TRACE(row.name);
    in.AlignToDword();
    in.Read<DWORD>();  // help id
    EXPECT_EQ(in.Read<DWORD>(), 0U);
    const auto style = in.Read<DWORD>();
    EXPECT_EQ(style, WS_CHILD | WS_VISIBLE | InWindow(row.kind).kindStyle | row.styles)
        << std::hex << style;
    const std::vector<int> where = place();
    // The resource compiler keeps no size for an icon: it takes the icon's.
    const std::vector<int> wanted =
        row.kind == ControlKind::Icon
            ? std::vector<int>{row.place.x, row.place.y, 0, 0}
            : std::vector<int>{row.place.x, row.place.y, row.place.width, row.place.height};
    EXPECT_EQ(where, wanted);
    EXPECT_EQ(static_cast<int>(in.Read<DWORD>()), row.id);
    const std::string windowClass = in.ReadNameOrNumber();
    const WORD atom = ClassAtom(row.kind);
    EXPECT_EQ(Lower(windowClass),
              atom != 0 ? "#" + std::to_string(atom) : Lower(InWindow(row.kind).windowClass));
    const std::string text = in.ReadNameOrNumber();
    if (row.kind == ControlKind::Icon) {
      EXPECT_EQ(text, "#" + std::to_string(row.icon));
    } else {
      EXPECT_EQ(text, row.text != nullptr ? row.text : "");
    }
    const auto extra = in.Read<WORD>();
    EXPECT_EQ(extra, 0);
  }
  EXPECT_FALSE(in.Overrun());
}

// The label Windows gives a control without words of its own, as it looks
// for one: the nearest static text before it in z-order (template order),
// unless a control that is a tab stop and starts a group comes first.
HWND LabelWindowsFinds(HWND control) {
  for (HWND before = GetWindow(control, GW_HWNDPREV); before != nullptr;
       before = GetWindow(before, GW_HWNDPREV)) {
    const auto style = static_cast<DWORD>(GetWindowLongA(before, GWL_STYLE));
    if (Lower(ClassOf(before)) == "static" && (style & SS_TYPEMASK) != SS_ICON) return before;
    if ((style & (WS_GROUP | WS_TABSTOP)) == (WS_GROUP | WS_TABSTOP)) return nullptr;
  }
  return nullptr;
}

std::string NameOf(HWND control) {
  return control != nullptr ? std::to_string(GetDlgCtrlID(control)) + " " + WindowText(control)
                            : "(none)";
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

TEST_F(TemplateTest, MainDialogFollowsItsLayout) {
  const HWND dialog = Open(IDD_UPDATE_DIALOG);
  ASSERT_NE(dialog, nullptr);
  ExpectWindowFollowsLayout(dialog, kUpdateDialogLayout);
  ExpectTemplateFollowsLayout(kUpdateDialogLayout);
}

TEST_F(TemplateTest, AboutBoxFollowsItsLayout) {
  const HWND dialog = Open(IDD_ABOUTBOX);
  ASSERT_NE(dialog, nullptr);
  ExpectWindowFollowsLayout(dialog, kAboutBoxLayout);
  ExpectTemplateFollowsLayout(kAboutBoxLayout);
}

// What a screen reader and the keyboard find in the main dialog's window:
// each list named by the text before it, the progress bar by the phase text;
// Tab through the enabled tab stops in template order; Alt with a label's
// mnemonic to its list.
TEST_F(TemplateTest, MainDialogsLabelsAndTabOrderAreTheLayouts) {
  const HWND dialog = Open(IDD_UPDATE_DIALOG);
  ASSERT_NE(dialog, nullptr);
  const DialogLayout& layout = kUpdateDialogLayout;
  const std::vector<HWND> children = Children(dialog);
  ASSERT_EQ(children.size(), layout.controls.size());
  std::vector<std::string> tabStops;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const DialogControl& row = layout.controls[i];
    SCOPED_TRACE(row.name);
    if (IsNamedByALabel(row.kind)) {
      const DialogControl* label = LabelOf(layout, i);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(NameOf(LabelWindowsFinds(children[i])),
                std::to_string(label->id) + " " + label->text);
    }
    if ((row.styles & kStyleTabStop) != 0 && (row.styles & kStyleDisabled) == 0) {
      tabStops.push_back(NameOf(children[i]));
    }
  }
  ASSERT_FALSE(tabStops.empty());

  const HWND first = GetDlgItem(dialog, IDC_BTN_UPDATE);
  std::vector<std::string> tabbed{NameOf(first)};
  for (HWND next = GetNextDlgTabItem(dialog, first, FALSE);
       next != first && next != nullptr && tabbed.size() <= children.size();
       next = GetNextDlgTabItem(dialog, next, FALSE)) {
    tabbed.push_back(NameOf(next));
  }
  EXPECT_EQ(tabbed, tabStops);

  // Alt+P and Alt+B, as the dialog manager takes them from the message loop.
  const struct {
    char key;
    int focused;
  } mnemonics[] = {{'p', IDC_PORT_LIST}, {'b', IDC_RATE_LIST}, {'P', IDC_PORT_LIST}};
  for (const auto& row : mnemonics) {
    SCOPED_TRACE(row.key);
    SetFocus(first);
    MSG alt{GetFocus(), WM_SYSCHAR, static_cast<WPARAM>(row.key), 1 << 29, 0, {}};
    EXPECT_TRUE(IsDialogMessageA(dialog, &alt));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, row.focused));
  }
}

TEST_F(TemplateTest, ListEntriesFillTheComboBoxWithoutSelectionEvents) {
  const HWND dialog = Open(IDD_UPDATE_DIALOG);
  ASSERT_NE(dialog, nullptr);
  const HWND list = GetDlgItem(dialog, IDC_PORT_LIST);
  selChanges = 0;
  EXPECT_EQ(ComboBoxSelection(list), -1);  // nothing selected yet

  SetComboBoxEntries(list, {"COM16", "COM2", "COM1"}, 0);
  EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(ComboBoxSelection(list), 0);
  EXPECT_EQ(WindowText(list), "COM16");  // in the order given, not sorted

  // New entries take the old ones' place, and the selection is the one given.
  SetComboBoxEntries(list, {"COM2", "COM10"}, 1);
  EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(ComboBoxSelection(list), 1);
  EXPECT_EQ(WindowText(list), "COM10");

  SetComboBoxEntries(list, {}, -1);
  EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(ComboBoxSelection(list), -1);
  EXPECT_EQ(WindowText(list), "");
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

// The manifest the program carries, as Windows reads it at start: version 6
// of the common controls, and per-monitor DPI awareness (version 2, where the
// system scales a dialog's dialog units and fonts to each monitor it is on),
// system-wide awareness on systems older than that. The window follows the
// text size and DPI of the screen through them.
TEST(ManifestTest, AsksForPerMonitorDpiAwarenessAndTheVersion6Controls) {
  const HMODULE module = GetModuleHandleA(nullptr);
  const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_NE(found, nullptr);
  const HGLOBAL loaded = LoadResource(module, found);
  ASSERT_NE(loaded, nullptr);
  const std::string manifest(static_cast<const char*>(LockResource(loaded)),
                             SizeofResource(module, found));
  for (const char* part :
       {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>",
        "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
        "PerMonitorV2, system</dpiAwareness>"}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }

  // And Wine took it: the process is aware of each monitor's DPI.
  using GetContext = void*(WINAPI*)();
  using AwarenessOf = int(WINAPI*)(void*);
  const HMODULE user32 = GetModuleHandleA("user32.dll");
  const auto getContext = reinterpret_cast<GetContext>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
  const auto awarenessOf = reinterpret_cast<AwarenessOf>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
  ASSERT_NE(getContext, nullptr);
  ASSERT_NE(awarenessOf, nullptr);
  constexpr int kPerMonitorAware = 2;  // DPI_AWARENESS_PER_MONITOR_AWARE
  EXPECT_EQ(awarenessOf(getContext()), kPerMonitorAware);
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
    std::string port, rate, lastMenuItem, aboveLast;
    UINT aboutState = 0, logsState = 0, closeState = 0;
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
        GetMenuStringA(menu, static_cast<UINT>(last - 1), text, sizeof(text), MF_BYPOSITION);
        look.aboveLast = text;
        look.aboutState = GetMenuState(menu, IDM_ABOUTBOX, MF_BYCOMMAND);
        look.logsState = GetMenuState(menu, IDM_SHOWLOGS, MF_BYCOMMAND);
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
  // The log item right after the about item.
  EXPECT_EQ(look.aboveLast, kAboutMenuText);
  EXPECT_EQ(look.lastMenuItem, kShowLogsMenuText);
  EXPECT_EQ(look.aboutState & MF_GRAYED, 0U);
  EXPECT_NE(look.logsState, static_cast<UINT>(-1));
  EXPECT_EQ(look.logsState & MF_GRAYED, 0U);
  EXPECT_EQ(look.closeState & MF_GRAYED, 0U);
}

// What a screen reader hears of an update, from the window's own events: the
// phase text and the progress bar it names at the first tick, then the
// percentage; the outcome's boxes; then the keyboard focus on Update. The
// update runs on the in-process simulated radio; its first pause holds it in
// its first phase until the window has told of it, so that a tick of the
// progress timer comes however quickly the rest runs.
struct WinEvent {
  DWORD event;
  int control;
  std::string text;
  bool operator==(const WinEvent&) const = default;
};
std::vector<WinEvent> winEvents;
HANDLE toldOfProgress = nullptr;

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                         DWORD) {
  if (object != OBJID_CLIENT || child != CHILDID_SELF || window == nullptr) return;
  const int id = GetDlgCtrlID(window);
  if (id != IDC_PHASE_TEXT && id != IDC_PERCENT_TEXT && id != IDC_PROGRESS) return;
  winEvents.push_back({event, id, WindowText(window)});
  if (event == EVENT_OBJECT_LIVEREGIONCHANGED && id == IDC_PERCENT_TEXT) SetEvent(toldOfProgress);
}

class HeldFirstPause final : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds) override {
    if (!held_.exchange(true)) WaitForSingleObject(toldOfProgress, 60000);
  }

 private:
  std::atomic<bool> held_{false};
};

// Answers each box of the window as a user would, the first time the window
// shows Idle presses Update, and once the outcome's boxes have gone presses Exit.
class User {
 public:
  User() {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 50, &User::OnTimer);
  }
  ~User() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  std::vector<std::string> boxes;
  int focusAtTheEnd = 0;

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (current_ != nullptr) {
      EnumThreadWindows(GetCurrentThreadId(), &User::Visit, reinterpret_cast<LPARAM>(current_));
    }
  }
  static BOOL CALLBACK Visit(HWND window, LPARAM context) {
    auto* self = reinterpret_cast<User*>(context);
    if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
    if (const HWND text = GetDlgItem(window, 0xFFFF)) {  // a message box
      self->boxes.push_back(WindowText(text));
      PostMessageA(window, WM_COMMAND, IDOK, 0);
      return FALSE;
    }
    const HWND update = GetDlgItem(window, IDC_BTN_UPDATE);
    if (update == nullptr || !IsWindowEnabled(update)) return TRUE;
    if (!self->pressedUpdate_) {
      self->pressedUpdate_ = true;
      PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_BTN_UPDATE, BN_CLICKED), 0);
    } else if (self->boxes.size() >= 3) {
      const HWND focused = GetFocus();
      self->focusAtTheEnd = focused != nullptr ? GetDlgCtrlID(focused) : 0;
      PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      KillTimer(nullptr, self->timer_);
    }
    return FALSE;
  }

  static inline User* current_ = nullptr;
  UINT_PTR timer_ = 0;
  bool pressedUpdate_ = false;
};

TEST(UpdateDlgTest, AnUpdateTellsAScreenReaderItsPhaseAndPercentage) {
  toldOfProgress = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(toldOfProgress, nullptr);
  winEvents.clear();
  sim::SimSerialDriver radio(sim::RadioOptions{}, "COM1");
  HeldFirstPause pause;
  const HWINEVENTHOOK hook =
      SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_LIVEREGIONCHANGED, nullptr, OnWinEvent,
                      GetCurrentProcessId(), GetCurrentThreadId(), WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  std::vector<std::string> boxes;
  int focusAtTheEnd = 0;
  std::string error;
  const std::optional<std::filesystem::path> logs =
      DefaultLogFolder(SystemLogFolderSources(), error);
  ASSERT_TRUE(logs.has_value()) << error;
  const auto logCount = [&logs] {
    std::error_code ec;
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(*logs, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      ++count;
    }
    return count;
  };
  const std::size_t logsBefore = logCount();
  {
    CUpdateDlg dialog(GetModuleHandleA(nullptr), radio, pause);
    User user;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    boxes = user.boxes;
    focusAtTheEnd = user.focusAtTheEnd;
  }
  // The window wrote the update's log before it went, in %LOCALAPPDATA%.
  EXPECT_EQ(logCount(), logsBefore + 1) << logs->string();
  EXPECT_EQ(logs->filename(), "logs");
  EXPECT_EQ(logs->parent_path().filename(), "Selkin Update");
  UnhookWinEvent(hook);
  CloseHandle(toldOfProgress);

  EXPECT_EQ(boxes, (std::vector<std::string>{kConfirmText, kCompletedText, kNormalModeText}));
  EXPECT_EQ(focusAtTheEnd, IDC_BTN_UPDATE);
  // The first news: the phase, the bar it names, the percentage, each as the
  // window shows it then.
  std::vector<WinEvent> told;
  for (const WinEvent& event : winEvents) {
    if (event.event == EVENT_OBJECT_LIVEREGIONCHANGED ||
        (event.event == EVENT_OBJECT_NAMECHANGE && event.control == IDC_PROGRESS)) {
      told.push_back(event);
    }
  }
  ASSERT_GE(told.size(), 3U);
  const std::string prepare = "Preparing to transfer the firmware...";
  EXPECT_EQ(told[0], (WinEvent{EVENT_OBJECT_LIVEREGIONCHANGED, IDC_PHASE_TEXT, prepare}));
  EXPECT_EQ(told[1].event, static_cast<DWORD>(EVENT_OBJECT_NAMECHANGE));
  EXPECT_EQ(told[1].control, IDC_PROGRESS);
  EXPECT_EQ(told[2].event, static_cast<DWORD>(EVENT_OBJECT_LIVEREGIONCHANGED));
  EXPECT_EQ(told[2].control, IDC_PERCENT_TEXT);
  EXPECT_NE(told[2].text.find('%'), std::string::npos) << told[2].text;
  // Every name change of a text comes with what the window then shows.
  for (const WinEvent& event : winEvents) {
    if (event.control == IDC_PHASE_TEXT && event.event == EVENT_OBJECT_LIVEREGIONCHANGED) {
      EXPECT_FALSE(event.text.empty());
    }
  }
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
