#include "qtui/UpdateDlg.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindow>

#include "dialog/DialogLayout.h"
#include "dialog/WindowUpdateLog.h"
#include "qtui/AboutDlg.h"
#include "qtui/DialogBuilder.h"
#include "qtui/HelpViewer.h"
#include "qtui/UiResources.h"
#include "serial/PlatformSerialDriver.h"
#include "serial/PortDetails.h"
#include "version/SelkinVersion.h"

#include <cstdio>
#include <cstdlib>

namespace selkin {

namespace {

// The pauses of the window's own engine: real ones, for the program's life.
Sleeper& ProgramSleeper() {
  static RealSleeper sleeper;
  return sleeper;
}

// The dialog's logic with its log and the engine that feeds it.
std::unique_ptr<UpdateDialogCore> MakeCore(DialogView& view,
                                           const CUpdateDlg::EngineMaker& makeEngine,
                                           SerialDriver& driver, const PortResolver& resolver) {
  WindowLogSettings settings;
  // The program's name as it was started: selkin-update, or the demo.
  settings.toolVersion = QCoreApplication::applicationName().toStdString() + " " + SelkinVersion();
  settings.resolver = resolver;
  auto log = std::make_unique<WindowUpdateLog>(driver, std::move(settings));
  std::unique_ptr<CFlashWriter> engine = makeEngine(log->EngineDriver());
  return std::make_unique<UpdateDialogCore>(view, driver, std::move(engine), std::move(log));
}

}  // namespace

CUpdateDlg::CUpdateDlg(QWidget* parent)
    : CUpdateDlg(PlatformSerialDriver(), ProgramSleeper(), DefaultPortDevice, parent) {}

CUpdateDlg::CUpdateDlg(SerialDriver& driver, Sleeper& sleeper, PortResolver resolver,
                       QWidget* parent)
    : CUpdateDlg(
          [&sleeper](SerialDriver& engineDriver) {
            return std::make_unique<CFlashWriter>(engineDriver, sleeper);
          },
          driver, std::move(resolver), parent) {}

CUpdateDlg::CUpdateDlg(const EngineMaker& makeEngine, SerialDriver& driver, PortResolver resolver,
                       QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_hIcon(AppIcon()),
      m_resolver(std::move(resolver)),
      m_sysMenu(this, [this](unsigned id) { OnSysCommand(id); }),
      m_notify(
          [this](unsigned id) { m_core->OnTimer(id); },
          [this](unsigned message, std::intptr_t wParam) { m_core->OnMessage(message, wParam); }),
      m_core(MakeCore(static_cast<DialogView&>(*this), makeEngine, driver, m_resolver)) {
  CreateControls();
}

CUpdateDlg::~CUpdateDlg() {
  OnDestroy();
  // The engine joins its worker; the dialog refuses to end while one runs, so
  // by now there is none. Whatever a worker would reach still exists here.
  m_core.reset();
}

void CUpdateDlg::CreateControls() {
  const std::vector<QWidget*> controls = BuildDialog(*this, kUpdateDialogLayout);
  const auto control = [&]<typename Widget>(Widget*& member, int id) {
    member = BuiltControl<Widget>(controls, kUpdateDialogLayout, id);
  };
  control(m_btnUpdate, IDC_BTN_UPDATE);
  control(m_btnCancel, IDC_BTN_CANCEL);
  control(m_btnHelp, IDC_BTN_HELP);
  control(m_btnExit, IDOK);
  control(m_cbPort, IDC_PORT_LIST);
  control(m_cbRate, IDC_RATE_LIST);
  control(m_progress, IDC_PROGRESS);
  control(m_stPhase, IDC_PHASE_TEXT);
  control(m_stPercent, IDC_PERCENT_TEXT);

  for (const int id : {IDC_BTN_UPDATE, IDC_BTN_CANCEL, IDC_BTN_HELP, IDOK}) {
    connect(static_cast<QPushButton*>(ControlById(id)), &QPushButton::clicked, this,
            [this, id] { m_core->OnButton(id); });
  }
  connect(m_cbPort, &QComboBox::currentIndexChanged, this, [this] { m_core->OnSelChangePort(); });
}

int CUpdateDlg::DoModal() {
  if (!m_bInitialised) OnInitDialog();
  if (m_bEnded) return result();
  // Modal to no other window: left to exec(), the dialog would be modal to the
  // whole program and block the help window, which no dialog owns and which
  // must take keys and clicks while this dialog waits. Its boxes are modal to
  // it alone for the same reason.
  setWindowModality(Qt::WindowModal);
  return exec();
}

void CUpdateDlg::OnInitDialog() {
  m_bInitialised = true;
  setWindowIcon(m_hIcon);
  // Before the ports are probed: a signal meanwhile waits in the pipe and
  // ends the window as soon as its loop runs.
  m_stopSignals = std::make_unique<StopSignalWatch>([this](int signal) { OnStopSignal(signal); });
  m_core->OnInitDialog();
}

void CUpdateDlg::OnStopSignal(int signal) {
  m_core->OnEndRequested(StopSignalWatch::SignalName(signal));
  if (!m_core->UpdateRunning() || m_bPatienceStarted) return;
  m_bPatienceStarted = true;
  // The engine stops within milliseconds of a cancel; a port call the system
  // holds up for longer would hold the program for good, so it ends without
  // the update. Its worker is not joined then: it is stuck.
  QTimer::singleShot(UpdateDialogCore::kEndPatience, this, [this, signal] {
    if (!m_core->UpdateRunning()) return;
    std::fprintf(stderr, "%s: the update did not stop within %lld s of %s; ending without it\n",
                 qPrintable(QCoreApplication::applicationName()),
                 static_cast<long long>(UpdateDialogCore::kEndPatience.count()),
                 StopSignalWatch::SignalName(signal));
    std::_Exit(EXIT_FAILURE);
  });
}

void CUpdateDlg::SetMessageBoxes(MessageBoxes* boxes) {
  m_boxes = boxes != nullptr ? boxes : &m_modalBoxes;
}

void CUpdateDlg::done(int result) {
  m_bEnded = true;
  QDialog::done(result);
  // The window's life ends here, as far as the help windows are concerned.
  OnDestroy();
}

void CUpdateDlg::OnDestroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_core->OnDestroy();
}

void CUpdateDlg::reject() {
  m_core->OnCancel();
}

void CUpdateDlg::keyPressEvent(QKeyEvent* event) {
  // Shift+F10 opens the window menu, as the menu key does, for the keyboards
  // that have none; at the control with the focus, as a menu from the keys is.
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    const QWidget* at = focusWidget() != nullptr ? focusWidget() : this;
    m_sysMenu.Menu().popup(at->mapToGlobal(at->rect().center()));
    event->accept();
    return;
  }
  using Key = UpdateDialogCore::Key;
  const Key key = event->key() == Qt::Key_Escape ? Key::kEscape
                  : event->key() == Qt::Key_F1   ? Key::kF1
                                                 : Key::kOther;
  const Qt::KeyboardModifiers held = event->modifiers();
  unsigned modifiers = 0;
  if (held & Qt::ShiftModifier) modifiers |= UpdateDialogCore::kShift;
  if (held & Qt::ControlModifier) modifiers |= UpdateDialogCore::kControl;
  if (held & Qt::AltModifier) modifiers |= UpdateDialogCore::kAlt;
  if (held & Qt::MetaModifier) modifiers |= UpdateDialogCore::kMeta;
  if (m_core->OnKeyDown(key, modifiers)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CUpdateDlg::contextMenuEvent(QContextMenuEvent* event) {
  m_sysMenu.Menu().popup(event->globalPos());
  event->accept();
}

void CUpdateDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) m_core->OnMinimised(isMinimized());
  QDialog::changeEvent(event);
}

void CUpdateDlg::OnSysCommand(unsigned id) {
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
      close();
      break;
    default:
      // The window has a fixed size and cannot be maximised.
      break;
  }
}

QString CUpdateDlg::PortTooltip(const std::string& portName) const {
  const std::string device = m_resolver ? m_resolver(portName.c_str()) : std::string();
  if (device.empty()) return {};
  return QString::fromStdString(PortTooltipText(device));
}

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
  return m_boxes->Show(this, QString::fromUtf8(text), QString::fromUtf8(caption), type);
}

void CUpdateDlg::EnableControl(int id, bool enabled) {
  if (QWidget* control = ControlById(id)) control->setEnabled(enabled);
}

void CUpdateDlg::SetDefaultButton(int id) {
  if (auto* button = qobject_cast<QPushButton*>(ControlById(id))) button->setDefault(true);
}

void CUpdateDlg::FocusControl(int id) {
  if (QWidget* control = ControlById(id)) control->setFocus();
}

int CUpdateDlg::FocusedControl() const {
  const QWidget* focused = focusWidget();
  return focused != nullptr && focused->parentWidget() == this
             ? focused->property("controlId").toInt()
             : 0;
}

void CUpdateDlg::SetControlText(int id, const char* text) {
  auto* label = qobject_cast<QLabel*>(ControlById(id));
  if (label == nullptr) return;
  label->setText(QString::fromLatin1(text));
  // A text emptied (the window Idle again) is no news to announce: it takes
  // the names it gave at once.
  if (*text == '\0') {
    label->setAccessibleName(QString());
    if (QWidget* named = label->buddy()) named->setAccessibleName(QString());
  }
}

void CUpdateDlg::SetProgressRange(int low, int high) {
  m_progress->setRange(low, high);
}

void CUpdateDlg::SetProgressPos(int position) {
  m_progress->setValue(position);
}

void CUpdateDlg::AnnounceProgress(bool phaseChanged) {
  // Named from here on, the percentage text no longer tells the toolkit of
  // each change of its words, only of these; the phase text tells of its own,
  // which come only with a new phase. The bar tells of each new value itself.
  m_stPercent->setAccessibleName(m_stPercent->text());
  if (phaseChanged) m_progress->setAccessibleName(m_stPhase->text());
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

std::string CUpdateDlg::OpenFolder(const std::filesystem::path& folder) {
  if (m_folderOpening) return m_folderOpening(folder);
  return m_folderOpener.Open(folder, [this, folder](const std::string& why) {
    // On the opener's thread, while the opener still lives, and with it this
    // window: the call is queued to the window's thread, and dropped if the
    // window goes first.
    QMetaObject::invokeMethod(
        this, [this, folder, why] { OnFolderNotOpened(folder, why); }, Qt::QueuedConnection);
  });
}

void CUpdateDlg::OnFolderNotOpened(const std::filesystem::path& folder, const std::string& why) {
  if (m_core) m_core->OnFolderNotOpened(folder, why);
}

void CUpdateDlg::EndDialog(int result) {
  m_bEnded = true;
  done(result);
}

void CUpdateDlg::CloseBoxes() {
  // The message boxes and the about box are the window's children; each
  // one's exec() returns as though it were closed from its title bar.
  for (QDialog* box : findChildren<QDialog*>()) {
    if (box->isVisible()) box->reject();
  }
}

void CUpdateDlg::HoldSessionEnd(bool /*held*/) {
  // A desktop session ends its programs with SIGTERM, which OnStopSignal
  // takes as Windows' session end is taken; there is nothing to hold.
}

}  // namespace selkin
