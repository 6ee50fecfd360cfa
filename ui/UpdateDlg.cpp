#include "ui/UpdateDlg.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWindow>

#include "serial/PlatformSerialDriver.h"
#include "serial/PortInfo.h"
#include "ui/AboutDlg.h"
#include "ui/DialogBuilder.h"
#include "ui/HelpViewer.h"
#include "ui/UiResources.h"
#include "ui/core/DialogLayout.h"

namespace selkin {

CUpdateDlg::CUpdateDlg(QWidget* parent)
    : CUpdateDlg(std::make_unique<CFlashWriter>(), PlatformSerialDriver(), DefaultPortDevice,
                 parent) {}

CUpdateDlg::CUpdateDlg(SerialDriver& driver, Sleeper& sleeper, PortResolver resolver,
                       QWidget* parent)
    : CUpdateDlg(std::make_unique<CFlashWriter>(driver, sleeper), driver, std::move(resolver),
                 parent) {}

CUpdateDlg::CUpdateDlg(std::unique_ptr<CFlashWriter> writer, SerialDriver& driver,
                       PortResolver resolver, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_cbPort(new QComboBox(this)),
      m_cbRate(new QComboBox(this)),
      m_hIcon(AppIcon()),
      m_resolver(std::move(resolver)),
      m_sysMenu(this, [this](unsigned id) { OnSysCommand(id); }),
      m_timerRead([this] { OnTimer(TIMER_READ); }),
      m_timerProgress([this] { OnTimer(TIMER_PROGRESS); }),
      m_core(std::make_unique<UpdateDialogCore>(static_cast<DialogView&>(*this), driver,
                                                std::move(writer))) {
  CreateControls();
}

// A dialog destroyed without going through done() still gets its OnDestroy here; after done() the
// call does nothing.
CUpdateDlg::~CUpdateDlg() {
  OnDestroy();
  // The engine joins its worker; the dialog refuses to end while one runs, so
  // by now there is none. Whatever a worker would reach still exists here.
  m_core.reset();
}

void CUpdateDlg::CreateControls() {
  // The lists were made first, for their views.
  const std::vector<QWidget*> controls =
      BuildDialog(*this, kUpdateDialogLayout, [this](const DialogControl& control) -> QWidget* {
        if (control.id == IDC_PORT_LIST) return m_cbPort;
        if (control.id == IDC_RATE_LIST) return m_cbRate;
        return nullptr;
      });
  const auto control = [&]<typename Widget>(Widget*& member, int id) {
    member = BuiltControl<Widget>(controls, kUpdateDialogLayout, id);
  };
  control(m_btnUpdate, IDC_BTN_UPDATE);
  control(m_btnCancel, IDC_BTN_CANCEL);
  control(m_btnHelp, IDC_BTN_HELP);
  control(m_btnExit, IDOK);
  control(m_progress, IDC_PROGRESS);
  control(m_stPhase, IDC_PHASE_TEXT);
  control(m_stPercent, IDC_PERCENT_TEXT);

  connect(m_btnUpdate, &QPushButton::clicked, this, [this] { m_core->OnBtnUpdate(); });
  connect(m_btnCancel, &QPushButton::clicked, this, [this] { m_core->OnBtnCancel(); });
  connect(m_btnHelp, &QPushButton::clicked, this, [this] { m_core->OnBtnHelp(); });
  connect(m_btnExit, &QPushButton::clicked, this, [this] { m_core->OnOK(); });
  connect(m_cbPort, &QComboBox::currentIndexChanged, this, [this] { m_core->OnSelChangePort(); });
}

// Initialising may already end the dialog through EndDialog; exec() would then show a window that
// is over, so the stored result is returned instead. Neither flag is cleared here, so a later call
// returns the old result at once.
int CUpdateDlg::DoModal() {
  if (!m_bInitialised) OnInitDialog();
  if (m_bEnded) return result();
  return exec();
}

void CUpdateDlg::OnInitDialog() {
  m_bInitialised = true;
  setWindowIcon(m_hIcon);
  m_core->OnInitDialog();
}

// Null brings back the real modal boxes. The object passed in is not owned and must stay alive
// while the dialog can show messages.
void CUpdateDlg::SetMessageBoxes(MessageBoxes* boxes) {
  m_boxes = boxes != nullptr ? boxes : &m_modalBoxes;
}

void CUpdateDlg::done(int result) {
  m_bEnded = true;
  QDialog::done(result);
  // The window's life ends here, as far as the help windows are concerned.
  OnDestroy();
}

// Both done() and the destructor call this. The flag is raised before the core is called, so a
// nested or second call returns at once.
void CUpdateDlg::OnDestroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_core->OnDestroy();
}

// A tick calls this with its EngineTimer's mutex held. Nothing reached from here may arm or kill
// that same timer directly: both lock the mutex again, and the thread would block on itself. Work
// that does so has to be posted, as PostToDialog does.
void CUpdateDlg::OnTimer(unsigned id) {
  m_core->OnTimer(id);
}

void CUpdateDlg::ShowProgress() {
  m_core->ShowProgress();
}

void CUpdateDlg::OnUpdateDone() {
  m_core->OnUpdateDone();
}

void CUpdateDlg::OnUpdateFailed(int code) {
  m_core->OnUpdateFailed(code);
}

void CUpdateDlg::ResetToIdle() {
  m_core->ResetToIdle();
}

bool CUpdateDlg::SetTimer(unsigned id, unsigned periodMs) {
  return m_core->SetTimer(id, periodMs);
}

bool CUpdateDlg::KillTimer(unsigned id) {
  return m_core->KillTimer(id);
}

bool CUpdateDlg::PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  return m_core->PostMessage(message, wParam, lParam);
}

// QDialog sends a close request here as well, from its closeEvent. The base reject() is not
// called, so the window stays open, and the close event is refused, unless the core ends the
// dialog itself.
void CUpdateDlg::reject() {
  m_core->OnCancel();
}

void CUpdateDlg::keyPressEvent(QKeyEvent* event) {
  // Keys that reach the dialog are those the focused control left alone. Taking Escape here keeps
  // QDialog from turning it into reject() and so into the core's OnCancel; other keys still get
  // the base handling, such as Enter for the default button.
  switch (event->key()) {
    case Qt::Key_Escape:
      // Escape does nothing here, in either state.
      event->accept();
      return;
    case Qt::Key_F1:
      if (event->modifiers() == Qt::NoModifier) {
        // F1 anywhere in the dialog: the same help as the Help button.
        m_core->OnBtnHelp();
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  QDialog::keyPressEvent(event);
}

void CUpdateDlg::contextMenuEvent(QContextMenuEvent* event) {
  m_sysMenu.Menu().popup(event->globalPos());
  event->accept();
}

void CUpdateDlg::changeEvent(QEvent* event) {
  // Minimising and restoring by the title bar's buttons swap the two items too.
  if (event->type() == QEvent::WindowStateChange) {
    const bool minimised = isMinimized();
    m_sysMenu.EnableMenuItem(SC_RESTORE, minimised);
    m_sysMenu.EnableMenuItem(SC_MINIMIZE, !minimised);
  }
  QDialog::changeEvent(event);
}

void CUpdateDlg::OnSysCommand(unsigned id) {
  // The core sees each command first; true hands it back for the window's standard action, false
  // means nothing more is done here.
  if (m_core->OnSysCommand(id)) DefaultSysCommand(id);
}

void CUpdateDlg::DefaultSysCommand(unsigned id) {
  switch (id) {
    case SC_MINIMIZE:
      showMinimized();
      break;
    case SC_RESTORE:
      showNormal();
      break;
    case SC_MOVE:
      if (QWindow* window = windowHandle()) window->startSystemMove();
      break;
    case SC_CLOSE:
      // Goes on through closeEvent to reject(), so the core can still refuse.
      close();
      break;
    default:
      // The window has a fixed size and cannot be maximised.
      break;
  }
}

// The name is resolved to a device and the device to a description. An empty string means no
// tooltip; it comes back when there is no resolver or the resolver gives no device for the name.
QString CUpdateDlg::PortTooltip(const std::string& portName) const {
  const std::string device = m_resolver ? m_resolver(portName.c_str()) : std::string();
  if (device.empty()) return {};
  return QString::fromStdString(PortDescription(DescribePortDevice(device)));
}

// The one table from control number to widget. The fixed captions, made with -1, are left out, and
// an unknown number gives null, which the callers below treat as nothing to do.
QWidget* CUpdateDlg::ControlById(int id) const {
  switch (id) {
    case IDOK:
      return m_btnExit;
    case IDC_BTN_UPDATE:
      return m_btnUpdate;
    case IDC_BTN_CANCEL:
      return m_btnCancel;
    case IDC_BTN_HELP:
      return m_btnHelp;
    case IDC_PORT_LIST:
      return m_cbPort;
    case IDC_RATE_LIST:
      return m_cbRate;
    case IDC_PROGRESS:
      return m_progress;
    case IDC_PHASE_TEXT:
      return m_stPhase;
    case IDC_PERCENT_TEXT:
      return m_stPercent;
    default:
      return nullptr;
  }
}

int CUpdateDlg::ShowMessageBox(const char* text, const char* caption, unsigned type) {
  return m_boxes->Show(this, QString::fromLatin1(text), QString::fromLatin1(caption), type);
}

void CUpdateDlg::EnableControl(int id, bool enabled) {
  if (QWidget* control = ControlById(id)) control->setEnabled(enabled);
}

void CUpdateDlg::SetDefaultButton(int id) {
  // A dialog keeps one default button, so the former one loses the role by itself.
  if (auto* button = qobject_cast<QPushButton*>(ControlById(id))) button->setDefault(true);
}

void CUpdateDlg::FocusControl(int id) {
  if (QWidget* control = ControlById(id)) control->setFocus();
}

void CUpdateDlg::SetControlText(int id, const char* text) {
  // Only the phase and percent labels pass the cast; text for any other id is dropped.
  if (auto* label = qobject_cast<QLabel*>(ControlById(id)))
    label->setText(QString::fromLatin1(text));
}

void CUpdateDlg::SetProgressRange(int low, int high) {
  m_progress->setRange(low, high);
}

void CUpdateDlg::SetProgressPos(int position) {
  m_progress->setValue(position);
}

void CUpdateDlg::SetListEntries(int id, const std::vector<std::string>& texts, int selected) {
  auto* list = qobject_cast<QComboBox*>(ControlById(id));
  if (list == nullptr) return;
  // Only a choice the user makes may reach the selection handler.
  const QSignalBlocker quiet(list);
  list->clear();
  for (const std::string& text : texts) {
    list->addItem(QString::fromStdString(text));
    const QString tip = id == IDC_PORT_LIST ? PortTooltip(text) : QString();
    if (!tip.isEmpty()) list->setItemData(list->count() - 1, tip, Qt::ToolTipRole);
  }
  list->setCurrentIndex(selected);
}

int CUpdateDlg::GetListSelection(int id) const {
  const auto* list = qobject_cast<QComboBox*>(ControlById(id));
  return list != nullptr ? list->currentIndex() : -1;
}

void CUpdateDlg::AppendMenuSeparator() {
  m_sysMenu.AppendSeparator();
}

void CUpdateDlg::AppendMenuItem(unsigned command, const char* text) {
  m_sysMenu.AppendItem(command, QString::fromLatin1(text));
}

void CUpdateDlg::EnableMenuCommand(unsigned command, bool enabled) {
  m_sysMenu.EnableMenuItem(command, enabled);
}

void CUpdateDlg::ShowAboutBox() {
  CAboutDlg about(this);
  about.exec();
}

std::string CUpdateDlg::ShowHelp() {
  // The help document is built into the program: it always opens.
  DisplayHelpTopic();
  return {};
}

void CUpdateDlg::CloseHelp() {
  CloseAllHelpWindows();
}

void CUpdateDlg::EndDialog(int result) {
  m_bEnded = true;
  done(result);
}

EngineTimer* CUpdateDlg::TimerFor(unsigned id) {
  if (id == TIMER_READ) return &m_timerRead;
  if (id == TIMER_PROGRESS) return &m_timerProgress;
  return nullptr;
}

bool CUpdateDlg::ArmTimer(unsigned id, unsigned periodMs) {
  EngineTimer* timer = TimerFor(id);
  return timer != nullptr && timer->Arm(std::chrono::milliseconds(periodMs));
}

// A tick already running is waited for, so a caller on another thread can block here until the
// window's thread has finished it. An unknown id gives false.
bool CUpdateDlg::StopTimer(unsigned id) {
  EngineTimer* timer = TimerFor(id);
  return timer != nullptr && timer->Kill();
}

// True says only that the call was queued. OnMessage runs later, and its outcome never comes back
// to the sender.
bool CUpdateDlg::PostToDialog(unsigned message, std::intptr_t wParam) {
  // Queued to the window's thread; dropped with the window if it has gone by then.
  return QMetaObject::invokeMethod(
      this, [this, message, wParam] { m_core->OnMessage(message, wParam); }, Qt::QueuedConnection);
}

}  // namespace selkin
