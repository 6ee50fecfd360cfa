#include "ui/UpdateDlg.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

#include "engine/FirmwareImages.h"
#include "serial/PlatformSerialDriver.h"
#include "serial/PortInfo.h"
#include "serial/PortTables.h"
#include "serial/RealSerialPort.h"
#include "ui/AboutDlg.h"
#include "ui/DialogTexts.h"
#include "ui/DialogUnits.h"
#include "ui/HelpViewer.h"
#include "ui/PhaseTexts.h"
#include "ui/ResultMessages.h"
#include "ui/UiResources.h"

namespace selkin {

namespace {

// The shortest period a window timer ticks at; a request for less gets this.
constexpr unsigned kMinimumTimerPeriodMs = 10;

// The longest names, with room for the terminator, as the lists are read.
constexpr std::size_t kPortNameLimit = 6;
constexpr std::size_t kRateNameLimit = 7;

template <typename Widget>
Widget* Control(Widget* widget, const char* name, int id) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setProperty("controlId", id);
  return widget;
}

// Combo box heights in the template include the dropped-down list. The closed
// box takes the toolkit's own height; the rest of the given height is list, at
// eight units a line.
int VisibleListLines(int templateHeightDu) {
  constexpr int kClosedBoxDu = 12;
  constexpr int kLineDu = 8;
  const int lines = (templateHeightDu - kClosedBoxDu) / kLineDu;
  return lines < 1 ? 1 : lines;
}

}  // namespace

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
      m_pWriter(std::move(writer)),
      m_resolver(std::move(resolver)),
      m_portView(*m_cbPort, [this](const std::string& name) { return PortTooltip(name); }),
      m_rateView(*m_cbRate),
      m_discovery(driver, m_portView, m_rateView),
      m_sysMenu(this, [this](unsigned id) { OnSysCommand(id); }),
      m_timerRead([this] { OnTimer(TIMER_READ); }),
      m_timerProgress([this] { OnTimer(TIMER_PROGRESS); }) {
  setObjectName(QStringLiteral("IDD_UPDATE_DIALOG"));
  setProperty("dialogId", IDD_UPDATE_DIALOG);
  setWindowTitle(QString::fromLatin1(kDialogTitle));
  setFont(DialogFont(8));
  CreateControls();
}

CUpdateDlg::~CUpdateDlg() {
  OnDestroy();
  // The engine joins its worker; the dialog refuses to end while one runs, so
  // by now there is none.
  m_pWriter.reset();
}

void CUpdateDlg::CreateControls() {
  const DialogUnits du(font());

  // Template order, which is also the tab order.
  m_btnUpdate =
      Control(new QPushButton(QStringLiteral("&Update"), this), "IDC_BTN_UPDATE", IDC_BTN_UPDATE);
  m_btnUpdate->setGeometry(du.Rect(218, 7, 50, 14));
  m_btnUpdate->setDefault(true);

  m_btnCancel =
      Control(new QPushButton(QStringLiteral("&Cancel"), this), "IDC_BTN_CANCEL", IDC_BTN_CANCEL);
  m_btnCancel->setGeometry(du.Rect(218, 32, 50, 14));
  m_btnCancel->setEnabled(false);

  m_btnHelp = Control(new QPushButton(QStringLiteral("&Help"), this), "IDC_BTN_HELP", IDC_BTN_HELP);
  m_btnHelp->setGeometry(du.Rect(218, 58, 50, 14));

  m_btnExit = Control(new QPushButton(QStringLiteral("&Exit"), this), "IDOK", IDOK);
  m_btnExit->setGeometry(du.Rect(218, 84, 50, 13));

  const struct {
    QComboBox* box;
    const char* name;
    int id;
    QRect rect;
    int heightDu;
  } lists[] = {
      {m_cbPort, "IDC_PORT_LIST", IDC_PORT_LIST, du.Rect(51, 7, 55, 42), 42},
      {m_cbRate, "IDC_RATE_LIST", IDC_RATE_LIST, du.Rect(51, 33, 55, 74), 74},
  };
  for (const auto& list : lists) {
    Control(list.box, list.name, list.id);
    list.box->setEditable(false);
    list.box->setInsertPolicy(QComboBox::InsertAtBottom);
    list.box->setMaxVisibleItems(VisibleListLines(list.heightDu));
    list.box->setGeometry(list.rect.x(), list.rect.y(), list.rect.width(),
                          list.box->sizeHint().height());
  }

  auto* portLabel = Control(new QLabel(QStringLiteral("Com Port:"), this), "IDC_STATIC", -1);
  portLabel->setGeometry(du.Rect(7, 10, 38, 11));
  auto* rateLabel = Control(new QLabel(QStringLiteral("Baud Rate:"), this), "IDC_STATIC", -1);
  rateLabel->setGeometry(du.Rect(7, 35, 39, 11));

  m_progress = Control(new QProgressBar(this), "IDC_PROGRESS", IDC_PROGRESS);
  m_progress->setGeometry(du.Rect(32, 69, 170, 12));
  m_progress->setTextVisible(false);
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_progress->setEnabled(false);

  m_stPhase = Control(new QLabel(this), "IDC_PHASE_TEXT", IDC_PHASE_TEXT);
  m_stPhase->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_stPhase->setGeometry(du.Rect(30, 83, 175, 11));

  m_stPercent = Control(new QLabel(this), "IDC_PERCENT_TEXT", IDC_PERCENT_TEXT);
  m_stPercent->setAlignment(Qt::AlignRight | Qt::AlignTop);
  m_stPercent->setGeometry(du.Rect(101, 56, 21, 11));

  for (QLabel* label : {portLabel, rateLabel, m_stPhase, m_stPercent}) {
    label->setTextFormat(Qt::PlainText);
  }

  // The combo boxes were made first (the list views need them); the tab order
  // is the template's all the same.
  setTabOrder(m_btnUpdate, m_btnCancel);
  setTabOrder(m_btnCancel, m_btnHelp);
  setTabOrder(m_btnHelp, m_btnExit);
  setTabOrder(m_btnExit, m_cbPort);
  setTabOrder(m_cbPort, m_cbRate);

  connect(m_btnUpdate, &QPushButton::clicked, this, &CUpdateDlg::OnBtnUpdate);
  connect(m_btnCancel, &QPushButton::clicked, this, &CUpdateDlg::OnBtnCancel);
  connect(m_btnHelp, &QPushButton::clicked, this, &CUpdateDlg::OnBtnHelp);
  connect(m_btnExit, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cbPort, &QComboBox::currentIndexChanged, this, &CUpdateDlg::OnSelChangePort);

  setFixedSize(du.Size(275, 104));
}

int CUpdateDlg::DoModal() {
  if (!m_bInitialised) OnInitDialog();
  if (m_bEnded) return result();
  return exec();
}

void CUpdateDlg::OnInitDialog() {
  m_bInitialised = true;

  if (*kAboutMenuText != '\0') {
    m_sysMenu.AppendSeparator();
    m_sysMenu.AppendItem(IDM_ABOUTBOX, QString::fromLatin1(kAboutMenuText));
  }
  setWindowIcon(m_hIcon);

  if (m_discovery.EnumeratePorts()) {
    m_progress->setRange(0, 100);
    m_sysMenu.EnableMenuItem(SC_RESTORE, false);
    m_sysMenu.EnableMenuItem(SC_MOVE, true);
    m_sysMenu.EnableMenuItem(SC_SIZE, false);
    m_sysMenu.EnableMenuItem(SC_MINIMIZE, true);
    m_sysMenu.EnableMenuItem(SC_MAXIMIZE, false);
    m_sysMenu.EnableMenuItem(SC_CLOSE, true);
    m_sysMenu.EnableMenuItem(IDM_ABOUTBOX, true);
  } else {
    MessageBox(kNoPortText, MB_ICONERROR);
    EndDialog(IDOK);
  }
  m_btnUpdate->setFocus();
}

void CUpdateDlg::SetMessageBoxes(MessageBoxes* boxes) {
  m_boxes = boxes != nullptr ? boxes : &m_modalBoxes;
}

int CUpdateDlg::MessageBox(const char* text, unsigned type) {
  return m_boxes->Show(this, QString::fromLatin1(text), QString::fromLatin1(kDialogTitle), type);
}

void CUpdateDlg::EndDialog(int result) {
  m_bEnded = true;
  done(result);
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
  CloseAllHelpWindows();
}

void CUpdateDlg::OnBtnUpdate() {
  if (WouldSendStandInToRealPort() &&
      MessageBox(kStandInWarningText, MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2) != IDYES) {
    return;
  }
  if (MessageBox(kConfirmText, MB_ICONINFORMATION | MB_OKCANCEL) != IDOK) return;

  m_btnCancel->setEnabled(true);
  m_progress->setEnabled(true);
  m_btnUpdate->setEnabled(false);
  m_btnExit->setEnabled(false);
  m_cbPort->setEnabled(false);
  m_cbRate->setEnabled(false);
  m_btnCancel->setDefault(true);
  m_btnCancel->setFocus();
  m_sysMenu.EnableMenuItem(SC_CLOSE, false);
  m_sysMenu.EnableMenuItem(IDM_ABOUTBOX, false);

  StartEngine();
}

bool CUpdateDlg::WouldSendStandInToRealPort() const {
  if (EmbeddedImageDataKind() != ImageDataKind::StandIn) return false;
  const std::string port = m_portView.GetSelectedText(kPortNameLimit);
  return IsRealSerialPort(m_resolver ? m_resolver(port.c_str()) : std::string());
}

void CUpdateDlg::StartEngine() {
  const std::string port = m_portView.GetSelectedText(kPortNameLimit);
  std::string rate = m_rateView.GetSelectedText(kRateNameLimit);
  if (rate == kAutoRateName && m_discovery.m_dwRateMask == 0) {
    // The last probe of this port could not open it (another program glanced
    // at it, perhaps): "Auto" has no rate to choose from, and the engine would
    // find that out only after the boot upload. Probe once more; a port that
    // still cannot be opened fails now, as the update's own open would.
    m_discovery.OnSelChangePort();
    rate = m_rateView.GetSelectedText(kRateNameLimit);
    if (rate == kAutoRateName && m_discovery.m_dwRateMask == 0) {
      OnUpdateFailed(ERR_PORT_OPEN);
      return;
    }
  }
  if (m_pWriter->Start(this, port.c_str(), rate.c_str(), m_discovery.m_dwRateMask) == 0) {
    EndDialog(IDOK);
  }
}

void CUpdateDlg::OnBtnCancel() {
  m_pWriter->RequestCancel();
}

void CUpdateDlg::OnBtnHelp() {
  DisplayHelpTopic();
}

void CUpdateDlg::OnSelChangePort() {
  m_discovery.OnSelChangePort();
}

void CUpdateDlg::OnTimer(unsigned id) {
  if (id == TIMER_READ) {
    m_pWriter->SignalTimeout();
  } else if (id == TIMER_PROGRESS) {
    ShowProgress();
  }
}

void CUpdateDlg::ShowProgress() {
  std::uint32_t position = 0;
  std::uint32_t maximum = 0;
  std::int16_t phase = 0;
  m_pWriter->GetProgress(&position, &maximum, &phase);
  if (maximum == 0) return;

  // Unsigned 32-bit, truncated; the position may pass the maximum.
  std::uint32_t percent = position * 100u / maximum;
  if (percent > 100) percent = 100;

  m_progress->setValue(static_cast<int>(percent));
  m_stPercent->setText(QString::asprintf("%d%%", static_cast<int>(percent)));
  m_stPhase->setText(QString::fromLatin1(PhaseTextFor(phase)));
}

void CUpdateDlg::OnUpdateDone() {
  MessageBox(kCompletedText, MB_ICONINFORMATION);
  MessageBox(kNormalModeText, MB_ICONINFORMATION);
  ResetToIdle();
}

void CUpdateDlg::OnUpdateFailed(int code) {
  MessageBox(ResultMessageFor(code), MB_ICONWARNING);
  ResetToIdle();
}

void CUpdateDlg::ResetToIdle() {
  m_btnUpdate->setEnabled(true);
  m_btnExit->setEnabled(true);
  m_cbPort->setEnabled(true);
  m_cbRate->setEnabled(true);
  m_btnCancel->setEnabled(false);
  m_progress->setEnabled(false);

  m_btnUpdate->setDefault(true);
  m_btnUpdate->setFocus();

  m_progress->setValue(0);
  m_stPhase->setText(QString());
  m_stPercent->setText(QString());

  m_sysMenu.EnableMenuItem(SC_CLOSE, true);
  m_sysMenu.EnableMenuItem(IDM_ABOUTBOX, true);
}

EngineTimer* CUpdateDlg::TimerFor(unsigned id) {
  if (id == TIMER_READ) return &m_timerRead;
  if (id == TIMER_PROGRESS) return &m_timerProgress;
  return nullptr;
}

bool CUpdateDlg::SetTimer(unsigned id, unsigned periodMs) {
  EngineTimer* timer = TimerFor(id);
  if (timer == nullptr) return false;
  return timer->Arm(std::chrono::milliseconds(
      periodMs < kMinimumTimerPeriodMs ? kMinimumTimerPeriodMs : periodMs));
}

bool CUpdateDlg::KillTimer(unsigned id) {
  EngineTimer* timer = TimerFor(id);
  if (timer == nullptr) return false;
  return timer->Kill();
}

bool CUpdateDlg::PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t /*lParam*/) {
  if (message == WM_UPDATE_DONE) {
    return QMetaObject::invokeMethod(
        this, [this] { OnUpdateDone(); }, Qt::QueuedConnection);
  }
  if (message == WM_UPDATE_FAILED) {
    const int code = static_cast<int>(wParam);
    return QMetaObject::invokeMethod(
        this, [this, code] { OnUpdateFailed(code); }, Qt::QueuedConnection);
  }
  return false;
}

void CUpdateDlg::reject() {
  // While Updating (Cancel usable) a close request changes nothing.
  if (m_btnCancel->isEnabled()) return;
  EndDialog(IDCANCEL);
}

void CUpdateDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      // Escape does nothing here, in either state.
      event->accept();
      return;
    case Qt::Key_F1:
      if (event->modifiers() == Qt::NoModifier) {
        // F1 anywhere in the dialog: the same help as the Help button.
        OnBtnHelp();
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
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(this);
    about.exec();
    return;
  }
  if (id == SC_MINIMIZE) {
    m_sysMenu.EnableMenuItem(SC_RESTORE, true);
    m_sysMenu.EnableMenuItem(SC_MINIMIZE, false);
  } else if (id == SC_RESTORE) {
    m_sysMenu.EnableMenuItem(SC_RESTORE, false);
    m_sysMenu.EnableMenuItem(SC_MINIMIZE, true);
  }
  DefaultSysCommand(id);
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
  return QString::fromStdString(PortDescription(DescribePortDevice(device)));
}

}  // namespace selkin
