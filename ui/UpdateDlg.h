#pragma once

#include <cstdint>
#include <memory>

#include <QDialog>
#include <QIcon>

#include "engine/FlashWriter.h"
#include "engine/Sleeper.h"
#include "engine/UpdateNotify.h"
#include "serial/PortDiscovery.h"
#include "serial/PortResolver.h"
#include "serial/SerialDriver.h"
#include "ui/ComboPortListView.h"
#include "ui/EngineTimer.h"
#include "ui/MessageBoxes.h"
#include "ui/SystemMenu.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace selkin {

inline constexpr int IDD_UPDATE_DIALOG = 102;
inline constexpr int IDC_PORT_LIST = 1001;
inline constexpr int IDC_RATE_LIST = 1002;
inline constexpr int IDC_BTN_UPDATE = 1004;
inline constexpr int IDC_BTN_CANCEL = 1005;
inline constexpr int IDC_BTN_HELP = 1006;
inline constexpr int IDC_PROGRESS = 1008;
inline constexpr int IDC_PHASE_TEXT = 1010;
inline constexpr int IDC_PERCENT_TEXT = 1011;
inline constexpr int IDC_STATIC = -1;

// The program's window: pick a port and a rate, press Update, watch the
// progress, read the outcome. It is Idle or Updating, and the enabled state of
// its controls is that state: nothing else records it. While Updating it cannot
// be closed, so the engine it owns outlives every update.
//
// The engine's worker reaches it only through UpdateNotify; those calls are
// queued to the window's thread, where the two timers tick and the completion
// message is handled.
class CUpdateDlg final : public QDialog, public UpdateNotify {
  Q_OBJECT
 public:
  // The platform's serial ports, their usual names and real pauses.
  explicit CUpdateDlg(QWidget* parent = nullptr);
  // Another driver (the simulated radio), pauses a test controls, and the
  // mapping of port names to devices that the port tooltips describe.
  CUpdateDlg(SerialDriver& driver, Sleeper& sleeper, PortResolver resolver,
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

  // UpdateNotify, called from the worker thread.
  bool SetTimer(unsigned id, unsigned periodMs) override;
  bool KillTimer(unsigned id) override;
  bool PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

  // Handlers, on the window's thread.
  void OnTimer(unsigned id);
  void ShowProgress();
  void OnUpdateDone();
  void OnUpdateFailed(int code);
  void ResetToIdle();
  void OnSysCommand(unsigned id);

  // Close requests (title bar, Alt+F4, the menu's Close) arrive here; refused while Updating.
  void reject() override;
  void done(int result) override;

  CFlashWriter& Writer() { return *m_pWriter; }
  SystemMenu& WindowMenu() { return m_sysMenu; }
  std::uint32_t RateMask() const { return m_discovery.m_dwRateMask; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  CUpdateDlg(std::unique_ptr<CFlashWriter> writer, SerialDriver& driver, PortResolver resolver,
             QWidget* parent);

  void CreateControls();
  void OnBtnUpdate();
  // This build carries stand-in data and the selected port may be a real radio.
  bool WouldSendStandInToRealPort() const;
  void StartEngine();
  void OnBtnCancel();
  void OnBtnHelp();
  void OnSelChangePort();
  void OnDestroy();
  void EndDialog(int result);
  int MessageBox(const char* text, unsigned type);
  void DefaultSysCommand(unsigned id);
  QString PortTooltip(const std::string& portName) const;
  // The window's timer for an engine timer id; null for any other id.
  EngineTimer* TimerFor(unsigned id);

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

  std::unique_ptr<CFlashWriter> m_pWriter;
  PortResolver m_resolver;
  ComboPortListView m_portView;
  ComboPortListView m_rateView;
  // Holds m_dwRateMask, the rate flags that belong with the rate list.
  PortDiscovery m_discovery;
  SystemMenu m_sysMenu;

  EngineTimer m_timerRead;
  EngineTimer m_timerProgress;

  ModalMessageBoxes m_modalBoxes;
  MessageBoxes* m_boxes = &m_modalBoxes;

  bool m_bInitialised = false;
  bool m_bEnded = false;
  bool m_bDestroyed = false;
};

}  // namespace selkin
