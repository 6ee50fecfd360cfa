#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QIcon>

#include "dialog/DialogIds.h"
#include "dialog/DialogView.h"
#include "dialog/UpdateDialogCore.h"
#include "engine/FlashWriter.h"
#include "engine/Sleeper.h"
#include "qtui/FolderOpener_linux.h"
#include "qtui/MessageBoxes.h"
#include "qtui/StopSignalWatch_posix.h"
#include "qtui/SystemMenu.h"
#include "qtui/WidgetNotify.h"
#include "serial/PortResolver.h"
#include "serial/SerialDriver.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace selkin {

// The program's window: pick a port and a rate, press Update, watch the
// progress, read the outcome. What it does on each event is decided by its
// UpdateDialogCore; the window holds the controls, keys and menu, and is the
// core's view. While Updating it cannot be closed, so the engine outlives every
// update.
//
// The engine's worker reaches it only through the core's UpdateNotify: its
// timers and completion messages are carried to the window's thread
// (WidgetNotify), where the two timers tick and the completion is handled.
//
// Each update it starts leaves a log in the log folder (WindowUpdateLog), which
// the window menu's "Show Update Logs..." opens in the file manager.
//
// From its initialisation on, SIGTERM, SIGHUP and SIGINT end it as the core's
// OnEndRequested says: at once when no update runs, else once the cancelled
// update has ended.
class CUpdateDlg final : public QDialog, private DialogView {
  Q_OBJECT
 public:
  // Makes the window's engine on the driver it is to use: the window's own,
  // with the trace of each update taken for its log on the way.
  using EngineMaker = std::function<std::unique_ptr<CFlashWriter>(SerialDriver& engineDriver)>;
  // Opens a folder in the file manager, as DialogView::OpenFolder.
  using FolderOpening = std::function<std::string(const std::filesystem::path& folder)>;

  // The platform's serial ports, their usual names and real pauses.
  explicit CUpdateDlg(QWidget* parent = nullptr);
  // Another driver (the simulated radio), pauses a test controls, and the
  // mapping of port names to devices that the port tooltips and the logs
  // describe.
  CUpdateDlg(SerialDriver& driver, Sleeper& sleeper, PortResolver resolver,
             QWidget* parent = nullptr);
  // The same with an engine of the caller's, which the window then owns.
  CUpdateDlg(const EngineMaker& makeEngine, SerialDriver& driver, PortResolver resolver,
             QWidget* parent = nullptr);
  ~CUpdateDlg() override;

  // Initialises the window and runs it modally; returns IDOK or IDCANCEL. When
  // initialisation ends the dialog (no usable port) it is never shown.
  int DoModal();

  // Fills the lists and sets the window menu; with no usable port, says so and
  // ends the dialog. Called once, before the window is first shown.
  void OnInitDialog();

  // Replaces the message boxes (tests); null restores the modal ones.
  void SetMessageBoxes(MessageBoxes* boxes);
  // Replaces the file manager (tests); empty restores xdg-open.
  void SetFolderOpening(FolderOpening opening) { m_folderOpening = std::move(opening); }
  // The file manager told, after the folder had been handed over, that it
  // could not open it; on the window's thread. (xdg-open's own failure comes here.)
  void OnFolderNotOpened(const std::filesystem::path& folder, const std::string& why);

  // Close requests (title bar, Alt+F4, the menu's Close) arrive here; refused while Updating.
  void reject() override;
  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void CreateControls();
  void OnDestroy();
  void OnSysCommand(unsigned id);
  void DefaultSysCommand(unsigned id);
  void OnStopSignal(int signal);
  QString PortTooltip(const std::string& portName) const;
  QWidget* ControlById(int id) const;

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

  // Controls, children of the dialog.
  QPushButton* m_btnExit = nullptr;
  QProgressBar* m_progress = nullptr;
  QPushButton* m_btnCancel = nullptr;
  QPushButton* m_btnUpdate = nullptr;
  QPushButton* m_btnHelp = nullptr;
  QComboBox* m_cbPort = nullptr;
  QComboBox* m_cbRate = nullptr;
  QLabel* m_stPhase = nullptr;
  QLabel* m_stPercent = nullptr;
  QIcon m_hIcon;

  PortResolver m_resolver;
  SystemMenu m_sysMenu;

  WidgetNotify m_notify;

  ModalMessageBoxes m_modalBoxes;
  MessageBoxes* m_boxes = &m_modalBoxes;

  FolderOpening m_folderOpening;
  // Tells of xdg-open's late failures until it goes, which is before the
  // window's QObject does.
  FolderOpener m_folderOpener;

  // Made as the window is initialised; it goes after the core, so that a
  // signal during the core's last moments still only reaches the pipe.
  std::unique_ptr<StopSignalWatch> m_stopSignals;
  bool m_bPatienceStarted = false;

  // Decides what the window does; owns the engine (m_pWriter), the port and
  // rate lists the window shows and the rate mask. Made last, so that it goes
  // first: its worker, if one still ran, reaches m_notify until it has been joined.
  std::unique_ptr<UpdateDialogCore> m_core;

  bool m_bInitialised = false;
  bool m_bEnded = false;
  bool m_bDestroyed = false;
};

}  // namespace selkin
