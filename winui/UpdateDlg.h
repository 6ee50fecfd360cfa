#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog/DialogView.h"
#include "dialog/UpdateDialogCore.h"
#include "engine/FlashWriter.h"
#include "engine/Sleeper.h"
#include "serial/SerialDriver.h"
#include "winui/HtmlHelpViewer.h"
#include "winui/LiveRegions.h"
#include "winui/Win32Ui.h"
#include "winui/WindowNotify.h"

namespace selkin::winui {

// The program's window on Windows, from dialog template IDD_UPDATE_DIALOG:
// pick a port and a rate, press Update, watch the progress, read the outcome.
// What it does on each event is decided by its UpdateDialogCore; the window
// holds the controls, keys and window menu, and is the core's view. While
// Updating it cannot be closed, so the engine outlives every update.
//
// The engine's worker reaches the window only through the core's UpdateNotify:
// its timers become window timers and its completion messages posted messages
// (WindowNotify), handled on the window's thread.
//
// Each update it starts leaves a log in the log folder (WindowUpdateLog), which
// the system menu's "Show Update Logs..." opens in the file manager.
class CUpdateDlg final : private DialogView {
 public:
  // Makes the engine on the driver it is to use: the window's own, with the
  // trace of each update taken for its log on the way.
  using EngineMaker = std::function<std::unique_ptr<CFlashWriter>(SerialDriver& engineDriver)>;

  // The platform's serial ports, their usual names and real pauses.
  explicit CUpdateDlg(HINSTANCE instance);
  // Another driver and pauses the caller controls.
  CUpdateDlg(HINSTANCE instance, SerialDriver& driver, Sleeper& sleeper);
  ~CUpdateDlg() override;

  CUpdateDlg(const CUpdateDlg&) = delete;
  CUpdateDlg& operator=(const CUpdateDlg&) = delete;

  // Creates the window, initialises it and runs it modally until it ends;
  // returns IDOK or IDCANCEL, or -1 when the window could not be made. When
  // initialisation ends the dialog (no usable port) the loop never runs.
  INT_PTR DoModal();

 private:
  CUpdateDlg(HINSTANCE instance, const EngineMaker& makeEngine, SerialDriver& driver);

  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  BOOL OnInitDialog(HWND dialog);
  void OnCommand(int id, int code);
  // Keys the dialog manager would otherwise act on: true when handled here.
  bool PreTranslateMessage(const MSG& message);
  void OnDestroy();
  // The session really ends (WM_ENDSESSION): a running update is cancelled
  // and its end waited for, with the window's messages handled meanwhile,
  // for UpdateDialogCore::kEndPatience at most; then its log.
  void OnSessionEnding();
  HWND Control(int id) const;

  // DialogView.
  int ShowMessageBox(const char* text, const char* caption, unsigned type) override;
  void EnableControl(int id, bool enabled) override;
  void SetDefaultButton(int id) override;
  void FocusControl(int id) override;
  int FocusedControl() const override;
  void SetControlText(int id, const char* text) override;
  void SetProgressRange(int low, int high) override;
  void SetProgressPos(int position) override;
  void AnnounceProgress(bool phaseChanged) override;
  void SetListEntries(int id, const std::vector<std::string>& texts, int selected) override;
  int GetListSelection(int id) const override;
  void AppendMenuSeparator() override;
  void AppendMenuItem(unsigned command, const char* text) override;
  void EnableMenuCommand(unsigned command, bool enabled) override;
  void ShowAboutBox() override;
  std::string ShowHelp() override;
  void CloseHelp() override;
  std::string OpenFolder(const std::filesystem::path& folder) override;
  void EndDialog(int result) override;
  void CloseBoxes() override;
  void HoldSessionEnd(bool held) override;
  WorkerChannel& Worker() override { return m_notify; }

  HINSTANCE m_hInstance;
  HICON m_hIcon = nullptr;
  HICON m_hSmallIcon = nullptr;
  HWND m_hWnd = nullptr;
  bool m_bEnded = false;
  int m_nResult = IDCANCEL;

  WindowNotify m_notify;
  HtmlHelpViewer m_help;
  // The phase and percentage texts, which a screen reader speaks when told.
  LiveRegions m_liveTexts;

  // Decides what the window does; owns the engine (m_pWriter), the port and
  // rate lists the window shows and the rate mask. Last, so that it goes first: its worker, if
  // one still ran, reaches m_notify until it has been joined.
  std::unique_ptr<UpdateDialogCore> m_core;
};

}  // namespace selkin::winui
