#include "winui/UpdateDlg.h"

#include <algorithm>
#include <chrono>
#include <string>

// After windows.h.
#include <shellapi.h>

#include "dialog/WindowUpdateLog.h"
#include "serial/PlatformSerialDriver.h"
#include "version/SelkinVersion.h"
#include "winui/AboutDlg.h"
#include "winui/ComboBoxEntries.h"
#include "winui/HelpFile.h"
#include "winui/WideText.h"
#include "winui/WindowPlacement.h"
#include "words/DialogTexts.h"

namespace selkin::winui {

namespace {

// The pauses of the window's own engine: real ones, for the program's life.
Sleeper& ProgramSleeper() {
  static RealSleeper sleeper;
  return sleeper;
}

// The dialog's logic with its log and the engine that feeds it.
std::unique_ptr<UpdateDialogCore> MakeCore(DialogView& view,
                                           const CUpdateDlg::EngineMaker& makeEngine,
                                           SerialDriver& driver) {
  WindowLogSettings settings;
  settings.toolVersion = std::string("selkin-update ") + SelkinVersion();
  auto log = std::make_unique<WindowUpdateLog>(driver, std::move(settings));
  std::unique_ptr<CFlashWriter> engine = makeEngine(log->EngineDriver());
  return std::make_unique<UpdateDialogCore>(view, driver, std::move(engine), std::move(log));
}

}  // namespace

CUpdateDlg::CUpdateDlg(HINSTANCE instance)
    : CUpdateDlg(instance, PlatformSerialDriver(), ProgramSleeper()) {}

CUpdateDlg::CUpdateDlg(HINSTANCE instance, SerialDriver& driver, Sleeper& sleeper)
    : CUpdateDlg(
          instance,
          [&sleeper](SerialDriver& engineDriver) {
            return std::make_unique<CFlashWriter>(engineDriver, sleeper);
          },
          driver) {}

CUpdateDlg::CUpdateDlg(HINSTANCE instance, const EngineMaker& makeEngine, SerialDriver& driver)
    : m_hInstance(instance),
      m_notify(
          [this](unsigned id) { m_core->OnTimer(id); },
          [this](unsigned message, std::intptr_t wParam) { m_core->OnMessage(message, wParam); }),
      m_core(MakeCore(static_cast<DialogView&>(*this), makeEngine, driver)) {
  m_hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME));
  m_hSmallIcon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_SHARED));
}

CUpdateDlg::~CUpdateDlg() {
  // This sends WM_DESTROY at once, and its handler calls m_core, so the window has to go before
  // the reset. After a finished DoModal m_hWnd is already null.
  if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
  // The engine joins its worker; the dialog refuses to end while one runs, so
  // by now there is none. Whatever a worker would reach still exists here.
  m_core.reset();
}

INT_PTR CUpdateDlg::DoModal() {
  const HWND dialog = CreateDialogParamA(m_hInstance, MAKEINTRESOURCEA(IDD_UPDATE_DIALOG), nullptr,
                                         DialogProc, reinterpret_cast<LPARAM>(this));
  if (dialog == nullptr) return -1;

  // The dialog's own loop, so that keys reach PreTranslateMessage before the
  // dialog manager turns them into commands.
  MSG message{};
  while (!m_bEnded) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      // Someone asked the thread to quit: pass it on once the dialog has gone.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (PreTranslateMessage(message)) continue;
    if (!IsDialogMessageA(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  DestroyWindow(dialog);
  return m_nResult;
}

INT_PTR CALLBACK CUpdateDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CUpdateDlg*>(lParam);
    // Stored before OnInitDialog, because messages sent to the dialog during initialisation find
    // the object through it.
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    return self->OnInitDialog(dialog);
  }
  auto* self = reinterpret_cast<CUpdateDlg*>(GetWindowLongPtrA(dialog, DWLP_USER));
  // Messages before WM_INITDIALOG (WM_SETFONT and the like) are the system's.
  if (self == nullptr) return FALSE;
  const INT_PTR result = self->OnMessage(message, wParam, lParam);
  // The last message a window gets. Clearing m_hWnd makes Control return null and keeps the
  // destructor from destroying the window again.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(dialog, DWLP_USER, 0);
    self->m_hWnd = nullptr;
  }
  return result;
}

BOOL CUpdateDlg::OnInitDialog(HWND dialog) {
  m_hWnd = dialog;
  m_notify.Attach(dialog);
  SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageA(dialog, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(m_hSmallIcon != nullptr ? m_hSmallIcon : m_hIcon));
  CenterWindow(dialog, nullptr);
  m_liveTexts.Mark(Control(IDC_PHASE_TEXT));
  m_liveTexts.Mark(Control(IDC_PERCENT_TEXT));
  m_core->OnInitDialog();
  // The focus goes to the first tab stop, the Update button.
  return TRUE;
}

INT_PTR CUpdateDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      // The title bar's close button, the menu's Close, Alt+F4.
      m_core->OnCancel();
      return TRUE;
    case WM_SYSCOMMAND:
      if (m_core->OnSysCommand(static_cast<unsigned>(wParam))) return FALSE;  // default handling
      SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, 0);
      return TRUE;
    case WM_HELP:
      m_core->OnBtnHelp();
      SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_QUERYENDSESSION:
      // While an update runs the session is held (HoldSessionEnd says why);
      // whoever ends it anyway gets WM_ENDSESSION.
      SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, m_core->UpdateRunning() ? FALSE : TRUE);
      return TRUE;
    case WM_ENDSESSION:
      if (wParam != FALSE) OnSessionEnding();
      SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, 0);
      return TRUE;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(m_hIcon);
    case WM_DESTROY:
      OnDestroy();
      return FALSE;
    default:
      return m_notify.HandleMessage(message, wParam, lParam) ? TRUE : FALSE;
  }
}

void CUpdateDlg::OnCommand(int id, int code) {
  if (id == IDC_PORT_LIST) {
    if (code == CBN_SELCHANGE) m_core->OnSelChangePort();
  } else if (code == BN_CLICKED) {
    m_core->OnButton(id);
  }
}

bool CUpdateDlg::PreTranslateMessage(const MSG& message) {
  if (message.message != WM_KEYDOWN) return false;
  if (message.hwnd != m_hWnd && !IsChild(m_hWnd, message.hwnd)) return false;
  using Key = UpdateDialogCore::Key;
  const Key key = message.wParam == VK_ESCAPE ? Key::kEscape
                  : message.wParam == VK_F1   ? Key::kF1
                                              : Key::kOther;
  unsigned modifiers = 0;
  if (GetKeyState(VK_SHIFT) < 0) modifiers |= UpdateDialogCore::kShift;
  if (GetKeyState(VK_CONTROL) < 0) modifiers |= UpdateDialogCore::kControl;
  return m_core->OnKeyDown(key, modifiers);
}

void CUpdateDlg::OnDestroy() {
  m_core->OnDestroy();
  m_liveTexts.Forget();
  m_notify.Detach();
}

void CUpdateDlg::OnSessionEnding() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + UpdateDialogCore::kEndPatience;
  m_core->OnEndRequested(kSessionEndWhy);
  // The completion comes as a posted message, which this sent one would
  // otherwise hold back: the window's messages are handled here meanwhile.
  while (m_core->UpdateRunning()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  // Once this returns the system may end the process at any moment.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  m_core->WaitLogWritten(std::max(left, std::chrono::milliseconds(0)));
  // This was sent, not posted: the dialog's loop, which ends only between
  // the messages it takes, is woken to see that the dialog has ended.
  if (m_bEnded && m_hWnd != nullptr) PostMessageA(m_hWnd, WM_NULL, 0, 0);
}

HWND CUpdateDlg::Control(int id) const {
  return m_hWnd != nullptr ? GetDlgItem(m_hWnd, id) : nullptr;
}

int CUpdateDlg::ShowMessageBox(const char* text, const char* caption, unsigned type) {
  const int answer = MessageBoxW(m_hWnd, Widen(text).c_str(), Widen(caption).c_str(), type);
  if (answer != 0) return answer;
  // The box could not be shown: the safe answer.
  return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
}

void CUpdateDlg::EnableControl(int id, bool enabled) {
  if (const HWND control = Control(id)) EnableWindow(control, enabled ? TRUE : FALSE);
}

void CUpdateDlg::SetDefaultButton(int id) {
  if (m_hWnd != nullptr) SendMessageA(m_hWnd, DM_SETDEFID, static_cast<WPARAM>(id), 0);
}

void CUpdateDlg::FocusControl(int id) {
  if (const HWND control = Control(id)) SetFocus(control);
}

int CUpdateDlg::FocusedControl() const {
  HWND focused = GetFocus();
  if (m_hWnd == nullptr || focused == nullptr || !IsChild(m_hWnd, focused)) return 0;
  // A control's own child (a combo box's edit field) stands for the control.
  while (GetParent(focused) != m_hWnd) focused = GetParent(focused);
  return GetDlgCtrlID(focused);
}

void CUpdateDlg::SetControlText(int id, const char* text) {
  if (const HWND control = Control(id)) SetWindowTextA(control, text);
}

void CUpdateDlg::SetProgressRange(int low, int high) {
  if (const HWND progress = Control(IDC_PROGRESS)) {
    // The range travels as two 16-bit halves, so both ends must fit 0 to 65535; 0 and 100 give
    // 0x00640000.
    SendMessageA(progress, PBM_SETRANGE, 0, MAKELPARAM(low, high));
  }
}

void CUpdateDlg::SetProgressPos(int position) {
  if (const HWND progress = Control(IDC_PROGRESS)) {
    SendMessageA(progress, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  }
}

void CUpdateDlg::AnnounceProgress(bool phaseChanged) {
  if (phaseChanged) {
    LiveRegions::Announce(Control(IDC_PHASE_TEXT));
    // The bar is named by the phase text before it.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Control(IDC_PROGRESS), OBJID_CLIENT, CHILDID_SELF);
  }
  LiveRegions::Announce(Control(IDC_PERCENT_TEXT));
}

void CUpdateDlg::SetListEntries(int id, const std::vector<std::string>& texts, int selected) {
  SetComboBoxEntries(Control(id), texts, selected);
}

int CUpdateDlg::GetListSelection(int id) const {
  return ComboBoxSelection(Control(id));
}

void CUpdateDlg::AppendMenuSeparator() {
  // FALSE gives this window's own copy of the menu, which can be changed; TRUE would put the
  // standard menu back.
  if (const HMENU menu = GetSystemMenu(m_hWnd, FALSE)) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
}

void CUpdateDlg::AppendMenuItem(unsigned command, const char* text) {
  if (const HMENU menu = GetSystemMenu(m_hWnd, FALSE)) AppendMenuA(menu, MF_STRING, command, text);
}

void CUpdateDlg::EnableMenuCommand(unsigned command, bool enabled) {
  if (const HMENU menu = GetSystemMenu(m_hWnd, FALSE)) {
    EnableMenuItem(menu, command,
                   static_cast<UINT>(MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED)));
  }
}

void CUpdateDlg::ShowAboutBox() {
  // The about box runs its own message loop, so PreTranslateMessage does not see its keys and
  // Escape can close it.
  CAboutDlg about(m_hInstance);
  about.DoModal(m_hWnd);
}

std::string CUpdateDlg::ShowHelp() {
  const std::string file = ProgramHelpFile();
  switch (m_help.DisplayTopic(file)) {
    case HtmlHelpViewer::Outcome::kOpened:
      break;
    case HtmlHelpViewer::Outcome::kNoFile:
      return kHelpFileMissingText + (file.empty() ? kHelpFileName : file);
    case HtmlHelpViewer::Outcome::kNoViewer:
      return kHelpViewerMissingText;
  }
  return {};
}

void CUpdateDlg::CloseHelp() {
  m_help.CloseAll();
}

std::string CUpdateDlg::OpenFolder(const std::filesystem::path& folder) {
  SHELLEXECUTEINFOW open{};
  open.cbSize = sizeof(open);
  // The shell shows no box of its own: the dialog says what went wrong.
  open.fMask = SEE_MASK_FLAG_NO_UI;
  open.hwnd = m_hWnd;
  open.lpVerb = L"open";
  open.lpFile = folder.c_str();
  open.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&open)) return {};
  return SystemErrorText(GetLastError());
}

void CUpdateDlg::EndDialog(int result) {
  // Only notes the outcome; DoModal's loop tests the flag before its next GetMessageA. The Win32
  // EndDialog is for DialogBox windows, and this one is modeless.
  m_nResult = result;
  m_bEnded = true;
}

namespace {

BOOL CALLBACK CloseOwnedBox(HWND window, LPARAM owner) {
  // The message boxes and the about box: dialogs the window owns. A box's
  // own loop returns as though Escape closed it.
  if (GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(owner) && IsWindowVisible(window)) {
    char className[16] = {};
    if (GetClassNameA(window, className, sizeof className) > 0 &&
        std::string(className) == "#32770") {
      ::EndDialog(window, IDCANCEL);
    }
  }
  return TRUE;
}

}  // namespace

void CUpdateDlg::CloseBoxes() {
  if (m_hWnd == nullptr) return;
  EnumThreadWindows(GetCurrentThreadId(), CloseOwnedBox, reinterpret_cast<LPARAM>(m_hWnd));
}

void CUpdateDlg::HoldSessionEnd(bool held) {
  if (m_hWnd == nullptr) return;
  // A hold that cannot be made leaves only the reason unshown: WM_QUERYENDSESSION
  // still answers for the update.
  if (held) {
    ShutdownBlockReasonCreate(m_hWnd, Widen(kSessionEndHeldText).c_str());
  } else {
    ShutdownBlockReasonDestroy(m_hWnd);
  }
}
}  // namespace selkin::winui
