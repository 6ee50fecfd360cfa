// The main window against the in-process simulated radio (or a probe-only port
// where no update needs to run), with every message box recorded and answered.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "dialog/DialogLayout.h"
#include "engine/FirmwareImages.h"
#include "engine/ResultCodes.h"
#include "qtui/AboutDlg.h"
#include "qtui/DialogBuilder.h"
#include "qtui/DialogUnits.h"
#include "qtui/HelpViewer.h"
#include "qtui/UpdateDlg.h"
#include "serial/PortTables.h"
#include "serial/PlatformSerialDriver.h"
#include "sim/PtyRadioServer.h"
#include "sim/SimSerialDriver.h"
#include "support/PortDoubles.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingMessageBoxes.h"
#include "version/SelkinVersion.h"
#include "words/AboutTexts.h"
#include "words/DialogTexts.h"

using namespace selkin;
using selkin::test::GateSleeper;
using selkin::test::InstantSleeper;
using selkin::test::kPortBusy;
using selkin::test::ProbeOnlyDriver;
using selkin::test::RecordingMessageBoxes;

namespace {

// The rigs' ports lead to the simulated radio or to nothing. Their names stand
// for a pseudo-terminal, where the simulated radio lives, as the tooltips tell.
const std::string& SimDevice() {
  static const selkin::test::PseudoTerminal pty;
  return pty.slavePath();
}

std::string SimResolver(const char*) {
  return SimDevice();
}

// The window's engine, with what its worker was given in view: the way back to
// the window (the same the worker takes) and the rate mask.
class ObservedWriter final : public CFlashWriter {
 public:
  using CFlashWriter::CFlashWriter;
  // Once an update has been started.
  UpdateNotify& Notify() const { return *m_hWndNotify; }
  std::uint32_t RateMaskGiven() const { return m_dwRateMask; }
};

// One window with its port, pauses, engine and recorded boxes; the folders it
// would open in the file manager are recorded instead. Opens the gate before
// the window goes, so that a failed test never leaves a worker parked.
template <typename Driver, typename Pauses>
struct Rig {
  template <typename... DriverArgs>
  explicit Rig(DriverArgs&&... args)
      : driver(std::forward<DriverArgs>(args)...),
        dialog([this](SerialDriver& engineDriver) { return MakeWriter(engineDriver); }, driver,
               SimResolver) {
    dialog.SetMessageBoxes(&boxes);
    dialog.SetFolderOpening([this](const std::filesystem::path& folder) {
      opened.push_back(folder);
      return openFailure;
    });
  }
  ~Rig() {
    if constexpr (std::is_same_v<Pauses, GateSleeper>) sleeper.Open();
  }

  // Initialises and shows the window, made active so that keys reach it.
  bool Open() {
    dialog.OnInitDialog();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    return QTest::qWaitForWindowActive(&dialog);
  }

  // The window's engine, on the driver the window gives it.
  std::unique_ptr<CFlashWriter> MakeWriter(SerialDriver& engineDriver) {
    auto made = std::make_unique<ObservedWriter>(engineDriver, sleeper);
    writer = made.get();
    return made;
  }

  Driver driver;
  Pauses sleeper;
  RecordingMessageBoxes boxes;
  std::vector<std::filesystem::path> opened;
  std::string openFailure;           // what opening a folder answers; "" for opened
  ObservedWriter* writer = nullptr;  // owned by the window
  CUpdateDlg dialog;
};

using SimRig = Rig<sim::SimSerialDriver, InstantSleeper>;
using ParkedRig = Rig<sim::SimSerialDriver, GateSleeper>;
using ProbeRig = Rig<ProbeOnlyDriver, InstantSleeper>;

// The simulated radio as though it were behind a serial device, where a build
// with stand-in data asks before it sends them.
sim::RadioOptions OnARealLine() {
  sim::RadioOptions options;
  options.port.realLine = true;
  return options;
}

// Runs `call` on a thread of its own, as the update's worker makes its calls.
template <typename Call>
auto FromWorker(Call call) {
  decltype(call()) result{};
  std::thread([&] { result = call(); }).join();
  return result;
}

template <typename T = QWidget>
T* Find(QWidget& dialog, const char* name) {
  return dialog.findChild<T*>(QString::fromLatin1(name));
}

QPushButton* Button(QWidget& dialog, const char* name) {
  return Find<QPushButton>(dialog, name);
}

// The item of the window's menu (its context menu) for command `id`.
QAction* MenuItem(QWidget& dialog, unsigned id) {
  auto* menu = Find<QMenu>(dialog, "SystemMenu");
  if (menu == nullptr) return nullptr;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator() && action->data().toUInt() == id) return action;
  }
  return nullptr;
}

bool MenuItemEnabled(QWidget& dialog, unsigned id) {
  QAction* item = MenuItem(dialog, id);
  return item != nullptr && item->isEnabled();
}

QStringList Items(QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// Everything that makes up Idle or Updating, as one comparable list.
QStringList StateOf(CUpdateDlg& dialog) {
  QStringList state;
  for (const char* name : {"IDC_BTN_UPDATE", "IDC_BTN_CANCEL", "IDC_BTN_HELP", "IDOK",
                           "IDC_PORT_LIST", "IDC_RATE_LIST", "IDC_PROGRESS"}) {
    state << QStringLiteral("%1 %2").arg(QLatin1String(name),
                                         Find(dialog, name)->isEnabled() ? "enabled" : "disabled");
  }
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->isDefault()) state << QStringLiteral("default ") + button->objectName();
  }
  state << QStringLiteral("focus ") +
               (dialog.focusWidget() ? dialog.focusWidget()->objectName() : QStringLiteral("none"));
  state << QStringLiteral("progress %1").arg(Find<QProgressBar>(dialog, "IDC_PROGRESS")->value());
  state << QStringLiteral("phase '%1'").arg(Find<QLabel>(dialog, "IDC_PHASE_TEXT")->text());
  state << QStringLiteral("percent '%1'").arg(Find<QLabel>(dialog, "IDC_PERCENT_TEXT")->text());
  state << QStringLiteral("menu Close %1")
               .arg(MenuItemEnabled(dialog, SC_CLOSE) ? "enabled" : "grayed");
  state << QStringLiteral("menu About %1")
               .arg(MenuItemEnabled(dialog, IDM_ABOUTBOX) ? "enabled" : "grayed");
  state << QStringLiteral("menu Logs %1")
               .arg(MenuItemEnabled(dialog, IDM_SHOWLOGS) ? "enabled" : "grayed");
  return state;
}

const QStringList kIdle = {
    "IDC_BTN_UPDATE enabled",
    "IDC_BTN_CANCEL disabled",
    "IDC_BTN_HELP enabled",
    "IDOK enabled",
    "IDC_PORT_LIST enabled",
    "IDC_RATE_LIST enabled",
    "IDC_PROGRESS disabled",
    "default IDC_BTN_UPDATE",
    "focus IDC_BTN_UPDATE",
    "progress 0",
    "phase ''",
    "percent ''",
    "menu Close enabled",
    "menu About enabled",
    "menu Logs enabled",
};

// The progress bar and the two texts are left out: they follow the engine.
const QStringList kUpdatingControls = {
    "IDC_BTN_UPDATE disabled", "IDC_BTN_CANCEL enabled", "IDC_BTN_HELP enabled",
    "IDOK disabled",           "IDC_PORT_LIST disabled", "IDC_RATE_LIST disabled",
    "IDC_PROGRESS enabled",    "default IDC_BTN_CANCEL", "focus IDC_BTN_CANCEL",
};
// The log item is no more grayed than Help is.
const QStringList kUpdatingMenu = {"menu Close grayed", "menu About grayed", "menu Logs enabled"};

QStringList Without(QStringList state, const QStringList& prefixes) {
  state.erase(std::remove_if(state.begin(), state.end(),
                             [&](const QString& line) {
                               return std::any_of(
                                   prefixes.begin(), prefixes.end(),
                                   [&](const QString& p) { return line.startsWith(p); });
                             }),
              state.end());
  return state;
}

QStringList UpdatingState(CUpdateDlg& dialog) {
  return Without(StateOf(dialog), {"progress", "phase", "percent"});
}

// Runs one update to its end with the recorded boxes (the probe-only port's
// worker cannot open it), so that rig.writer->Notify() is the way its worker
// reached the window. The boxes of that update are forgotten.
bool RunOneUpdate(ProbeRig& rig) {
  rig.boxes.answers = {IDOK};
  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
  const bool ended = QTest::qWaitFor([&] { return rig.boxes.boxes.size() == 2u; });
  rig.boxes.boxes.clear();
  return ended && StateOf(rig.dialog) == kIdle;
}

const QStringList kAllRates = {"Auto", "115200", "57600", "38400", "19200", "9600", "4800", "2400"};

const QString kCancelled = QStringLiteral("Failed!  The firmware has not been updated.");
const QString kCommunication = QStringLiteral("The communication error occurred.");
const QString kUnexpected = QStringLiteral("The unexpected error occurred.");

QPointer<HelpWindow> OpenHelp() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* help = qobject_cast<HelpWindow*>(widget)) return help;
  }
  return nullptr;
}

int HelpWindowCount() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<HelpWindow*>(widget) != nullptr) ++count;
  }
  return count;
}

int BoxesShown() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible()) ++count;
  }
  return count;
}

// What was up while F1 was pressed in one of the window's own boxes.
struct F1InABox {
  QString text;  // the box's
  int boxes = 0;
  int helpWindows = 0;
  bool boxStillModal = false;
};

// Once the next modal box over `window` is up, presses F1 in it four times, as
// a user would, then closes it with `closeKey`.
void PressF1InTheNextBox(QWidget& window, F1InABox& seen, Qt::Key closeKey) {
  auto* poll = new QTimer(&window);
  QObject::connect(poll, &QTimer::timeout, [poll, &seen, closeKey] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    seen.text = box->text();
    // Keys go to the active window, as the box is on a desktop.
    QApplication::setActiveWindow(box);
    if (!QTest::qWaitForWindowActive(box)) return;
    QWidget* focused = box->focusWidget() != nullptr ? box->focusWidget() : box;
    for (int press = 0; press < 4; ++press) QTest::keyClick(focused, Qt::Key_F1);
    QCoreApplication::processEvents();
    seen.boxes = BoxesShown();
    seen.helpWindows = HelpWindowCount();
    seen.boxStillModal = QApplication::activeModalWidget() == box;
    QTest::keyClick(focused, closeKey);
  });
  poll->start(10);
}

// The widgets `dialog` shows against the layout they are built from: name,
// caption, font, fixed size, and every control's kind, id, text, place in
// dialog units, enabled state and default, and the tab order. Fails the
// current test where they differ.
void ExpectWidgetsFollowLayout(QDialog& dialog, const DialogLayout& layout) {
  QCOMPARE(dialog.objectName(), QString::fromLatin1(layout.name));
  QCOMPARE(dialog.property("dialogId").toInt(), layout.id);
  QCOMPARE(dialog.windowTitle(), QString::fromLatin1(layout.caption));
  QCOMPARE(dialog.font().family(), QString::fromLatin1(layout.fontName));
  QCOMPARE(dialog.font().pointSizeF(), DialogFont(layout.fontName, layout.fontPoints).pointSizeF());
  QCOMPARE(bool(dialog.windowFlags() & Qt::WindowMinimizeButtonHint),
           (layout.styles & kStyleMinimizeBox) != 0);
  QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));

  const DialogUnits du(dialog.font());
  QCOMPARE(dialog.minimumSize(), du.Size(layout.width, layout.height));
  QCOMPARE(dialog.maximumSize(), du.Size(layout.width, layout.height));

  // Controls without an id of their own share a name: the n-th of a name is
  // the n-th row of that name.
  std::map<std::string, int> seen;
  QStringList tabStops;
  for (const DialogControl& row : layout.controls) {
    const QString name = QString::fromLatin1(row.name);
    const QList<QWidget*> named = dialog.findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly);
    const int index = seen[row.name]++;
    QVERIFY2(index < named.size(), row.name);
    QWidget* widget = named[index];
    const QByteArray where = QByteArray(row.name) + " #" + QByteArray::number(index);
    QVERIFY2(widget->property("controlId").toInt() == row.id, where);
    QVERIFY2(widget->isEnabled() == ((row.styles & kStyleDisabled) == 0), where);
    const QRect place = du.Rect(row.place.x, row.place.y, row.place.width, row.place.height);
    const QString text = QString::fromLatin1(row.text != nullptr ? row.text : "");
    switch (row.kind) {
      case ControlKind::PushButton:
      case ControlKind::DefPushButton: {
        auto* button = qobject_cast<QPushButton*>(widget);
        QVERIFY2(button != nullptr, where);
        QCOMPARE(button->text(), text);
        QCOMPARE(button->geometry(), place);
        QCOMPARE(button->isDefault(), row.kind == ControlKind::DefPushButton);
        break;
      }
      case ControlKind::DropDownList: {
        auto* box = qobject_cast<QComboBox*>(widget);
        QVERIFY2(box != nullptr, where);
        QVERIFY(!box->isEditable());
        // The layout's height includes the dropped-down list; closed, the box
        // takes the toolkit's height.
        QCOMPARE(box->geometry(),
                 QRect(place.x(), place.y(), place.width(), box->sizeHint().height()));
        break;
      }
      case ControlKind::TextLeft:
      case ControlKind::TextCentre:
      case ControlKind::TextRight: {
        auto* label = qobject_cast<QLabel*>(widget);
        QVERIFY2(label != nullptr, where);
        // The about box's texts are filled in when it is made.
        if (!text.isEmpty()) QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        const Qt::Alignment horizontal = row.kind == ControlKind::TextCentre  ? Qt::AlignHCenter
                                         : row.kind == ControlKind::TextRight ? Qt::AlignRight
                                                                              : Qt::AlignLeft;
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, horizontal);
        QCOMPARE(label->geometry(), place);
        break;
      }
      case ControlKind::Icon: {
        auto* icon = qobject_cast<QLabel*>(widget);
        QVERIFY2(icon != nullptr, where);
        QVERIFY(!icon->pixmap().isNull());
        QCOMPARE(icon->geometry(), place);
        break;
      }
      case ControlKind::ProgressBar: {
        auto* bar = qobject_cast<QProgressBar*>(widget);
        QVERIFY2(bar != nullptr, where);
        QVERIFY(!bar->isTextVisible());
        QCOMPARE(bar->geometry(), place);
        break;
      }
    }
    if ((row.styles & kStyleTabStop) != 0) tabStops << name;
  }
  // The controls in layout order, which is the order a screen reader meets them in.
  QList<QWidget*> controls;
  QStringList order;
  for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->property("controlId").isValid()) continue;
    controls << child;
    order << child->objectName();
  }
  QStringList layoutOrder;
  for (const DialogControl& row : layout.controls) layoutOrder << QString::fromLatin1(row.name);
  QCOMPARE(order, layoutOrder);

  // A control without words of its own is the buddy of the text that names
  // it, which is what the toolkit's labelled-by relation tells a screen reader.
  for (std::size_t i = 0; i < layout.controls.size(); ++i) {
    const DialogControl* label = LabelOf(layout, i);
    if (label == nullptr) continue;
    QWidget* widget = controls[static_cast<qsizetype>(i)];
    auto* text = qobject_cast<QLabel*>(controls[label - layout.controls.data()]);
    QVERIFY2(text != nullptr && text->buddy() == widget, layout.controls[i].name);
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(named != nullptr);
    const auto relations = named->relations(QAccessible::Label);
    QVERIFY2(std::any_of(relations.begin(), relations.end(),
                         [&](const auto& relation) { return relation.first->object() == text; }),
             layout.controls[i].name);
    QCOMPARE(widget->accessibleName(), WithoutMnemonic(text->text()));
  }

  // Tab order: the tab stops in layout order, round from the first of them.
  QStringList chain;
  for (QWidget* widget = dialog.nextInFocusChain(); widget != &dialog;
       widget = widget->nextInFocusChain()) {
    if (widget->focusPolicy() & Qt::TabFocus) chain << widget->objectName();
  }
  QVERIFY(!tabStops.isEmpty());
  const auto first = std::find(chain.begin(), chain.end(), tabStops.front());
  std::rotate(chain.begin(), first, chain.end());
  QCOMPARE(chain, tabStops);
}

// XDG_STATE_HOME for the windows made from here on; the logs of their updates
// go under it. No window writes while it changes: each writes its last log
// before it goes.
void SetStateHome(const QString& folder) {
  qputenv("XDG_STATE_HOME", QFile::encodeName(folder));
}

QString LogFolderUnder(const QString& state) {
  return state + QStringLiteral("/selkin-update/logs");
}

QStringList LogsIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QString ReadText(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(in.readAll());
}

}  // namespace

class UpdateDlgTest : public QObject {
  Q_OBJECT

 private slots:
  // No window of the suite writes into the logs of the user who runs it.
  void initTestCase() {
    QVERIFY(m_state.isValid());
    SetStateHome(m_state.path());
  }
  void cleanup() {
    CloseAllHelpWindows();
    SetStateHome(m_state.path());
  }

  void controlsFollowTheLayout();
  void mnemonicsReachTheListsAndButtons();
  void windowsFollowTheDesktopsTextSize();
  void aboutBoxFollowsItsLayout();
  void idleAfterStartListsThePortAndItsRates();
  void listsAreFilledWithoutSelectionSignals();
  void noUsablePortSaysSoAndEnds();
  void enterInIdleAsksAndDecliningChangesNothing();
  void standInDataOnARealPortWarnsBeforeTheConfirmation();
  void standInWarningTakesNoOnEnter();
  void escapeDoesNothingAndCloseEndsWhileIdle();
  void emptyRateListEndsTheDialogWithAMessage();
  void updatingStateRefusesCloseAndEscape();
  void enterWhileUpdatingCancels();
  void fullUpdateEndsWithSuccessPairThenIdle();
  void silentRadioTimesOutThroughTheReadTimer();
  void radioAnsweringLateButInTimeIsUpdated();
  void portBusyForAMomentIsProbedAgainAtUpdate();
  void failureCodesShowTheirMessage_data();
  void failureCodesShowTheirMessage();
  void showProgress_data();
  void showProgress();
  void progressIsNamedForAScreenReader();
  void timersAndMessagesFromAnotherThread();
  void windowMenuStatesAndAboutBox();
  void helpOpensAtStartPageAndClosesWithTheWindow();
  void helpWindowTakesKeysWhileTheDialogAndItsBoxesAreModal();
  void f1InABoxOfTheWindowPutsNothingOverIt();
  void anUpdateWritesItsLogIntoTheStateFolder();
  void logItemAfterAboutOpensTheFolderInBothStates();
  void logItemFromTheKeyboard();
  void anUnwritableLogFolderLeavesTheUpdateAndIsSaidOnce();
  void aStopSignalWithNoUpdateEndsTheWindowAtOnce();
  void aStopSignalMidUpdateCancelsItAndEndsOnceItHasStopped();

 private:
  QTemporaryDir m_state;
};

void UpdateDlgTest::controlsFollowTheLayout() {
  ProbeRig rig(std::map<std::string, std::uint32_t>{{"COM1", 115200}});
  ExpectWidgetsFollowLayout(rig.dialog, kUpdateDialogLayout);
}

// Alt with a label's mnemonic takes the focus to its list, Alt with a
// button's presses it.
void UpdateDlgTest::mnemonicsReachTheListsAndButtons() {
  ProbeRig rig(std::map<std::string, std::uint32_t>{{"COM1", 115200}});
  QVERIFY(rig.Open());
  QCOMPARE(Find<QLabel>(rig.dialog, "IDC_STATIC")->text(), QStringLiteral("Com &Port:"));
  QCOMPARE(WithoutMnemonic(QStringLiteral("Com &Port:")), QStringLiteral("Com Port:"));
  QCOMPARE(WithoutMnemonic(QStringLiteral("A && B&")), QStringLiteral("A & B"));
  const struct {
    Qt::Key key;
    const char* focused;
  } rows[] = {{Qt::Key_P, "IDC_PORT_LIST"}, {Qt::Key_B, "IDC_RATE_LIST"}};
  for (const auto& row : rows) {
    QTest::keyClick(rig.dialog.windowHandle(), row.key, Qt::AltModifier);
    QVERIFY(rig.dialog.focusWidget() != nullptr);
    QCOMPARE(rig.dialog.focusWidget()->objectName(), QString::fromLatin1(row.focused));
  }
  rig.boxes.answers = {IDCANCEL};
  QTest::keyClick(rig.dialog.windowHandle(), Qt::Key_U, Qt::AltModifier);
  // A button's mnemonic shows it pressed for a moment before it clicks.
  QTRY_COMPARE(rig.boxes.boxes.size(), 1u);
  QCOMPARE(rig.boxes.boxes[0].text, QString::fromLatin1(kConfirmText));
}

// Text made larger on the desktop makes both dialogs larger in proportion;
// text made smaller leaves them as their layouts draw them.
void UpdateDlgTest::windowsFollowTheDesktopsTextSize() {
  const QFont standard = QApplication::font();
  QCOMPARE(standard.pointSizeF(), kStandardTextPoints);
  const auto sizes = [] {
    ProbeRig rig(std::map<std::string, std::uint32_t>{{"COM1", 115200}});
    CAboutDlg about;
    return std::make_pair(std::make_pair(rig.dialog.font().pointSizeF(), rig.dialog.minimumSize()),
                          std::make_pair(about.font().pointSizeF(), about.minimumSize()));
  };
  const auto atStandard = sizes();
  QCOMPARE(atStandard.first.first, 8.0);
  QCOMPARE(atStandard.second.first, 9.0);

  QFont large = standard;
  large.setPointSizeF(18);
  QApplication::setFont(large);
  const auto atLarge = sizes();
  QFont small = standard;
  small.setPointSizeF(6);
  QApplication::setFont(small);
  const auto atSmall = sizes();
  QApplication::setFont(standard);

  QCOMPARE(atLarge.first.first, 16.0);
  QCOMPARE(atLarge.second.first, 18.0);
  QVERIFY(atLarge.first.second.width() > atStandard.first.second.width() * 3 / 2);
  QVERIFY(atLarge.first.second.height() > atStandard.first.second.height() * 3 / 2);
  QVERIFY(atLarge.second.second.width() > atStandard.second.second.width() * 3 / 2);
  QCOMPARE(atSmall, atStandard);
}

void UpdateDlgTest::aboutBoxFollowsItsLayout() {
  CAboutDlg about;
  ExpectWidgetsFollowLayout(about, kAboutBoxLayout);
  if (QTest::currentTestFailed()) return;
  QCOMPARE(Find<QLabel>(about, kVersionTextName)->text(),
           QStringLiteral("Orvane Selkin Update Version 1.07"));
  QCOMPARE(Find<QLabel>(about, kMakersNoticeName)->text(), QString::fromStdString(MakersNotice()));
}

void UpdateDlgTest::idleAfterStartListsThePortAndItsRates() {
  SimRig rig(sim::RadioOptions{});
  QVERIFY(rig.Open());
  QCOMPARE(StateOf(rig.dialog), kIdle);
  auto* ports = Find<QComboBox>(rig.dialog, "IDC_PORT_LIST");
  auto* rates = Find<QComboBox>(rig.dialog, "IDC_RATE_LIST");
  QCOMPARE(Items(ports), QStringList{"COM1"});
  QCOMPARE(ports->currentText(), QStringLiteral("COM1"));
  QVERIFY(
      ports->itemData(0, Qt::ToolTipRole).toString().contains(QString::fromStdString(SimDevice())));
  QCOMPARE(Items(rates), kAllRates);
  QCOMPARE(rates->currentText(), QStringLiteral("Auto"));
  QVERIFY(rig.boxes.boxes.empty());
  QVERIFY(rig.dialog.isVisible());
}

void UpdateDlgTest::listsAreFilledWithoutSelectionSignals() {
  // Start-up probes the sixteen names and then the selected port once more;
  // filling the lists and selecting from code must not probe again.
  ProbeRig rig(std::map<std::string, std::uint32_t>{{"COM1", 115200}, {"COM3", 9600}});
  QVERIFY(rig.Open());
  auto* ports = Find<QComboBox>(rig.dialog, "IDC_PORT_LIST");
  auto* rates = Find<QComboBox>(rig.dialog, "IDC_RATE_LIST");
  QCOMPARE(Items(ports), (QStringList{"COM1", "COM3"}));
  QCOMPARE(ports->currentIndex(), 0);
  QCOMPARE(Items(rates), kAllRates);
  QCOMPARE(rates->currentIndex(), 0);
  QCOMPARE(rig.driver.probeOpens, 17);

  // The user's pick is probed, once.
  ports->setFocus();
  QTest::keyClick(ports, Qt::Key_Down);
  QCOMPARE(ports->currentText(), QStringLiteral("COM3"));
  QCOMPARE(Items(rates), (QStringList{"Auto", "9600", "4800", "2400"}));
  QCOMPARE(rates->currentText(), QStringLiteral("Auto"));
  // The rate mask the pick leaves is the dialog core's (its own tests).
  QCOMPARE(rig.driver.probeOpens, 18);
}

void UpdateDlgTest::noUsablePortSaysSoAndEnds() {
  ProbeRig rig(std::map<std::string, std::uint32_t>{});
  QSignalSpy finished(&rig.dialog, &QDialog::finished);
  QCOMPARE(rig.dialog.DoModal(), IDOK);
  QVERIFY(!rig.dialog.isVisible());
  QCOMPARE(finished.count(), 1);
  QCOMPARE(rig.boxes.boxes.size(), 1u);
  QCOMPARE(rig.boxes.boxes[0].text, QStringLiteral("There are no serial ports available."));
  QCOMPARE(rig.boxes.boxes[0].caption, QStringLiteral("Orvane Selkin Update"));
  QCOMPARE(rig.boxes.boxes[0].type, MB_ICONERROR | MB_OK);
  QCOMPARE(rig.boxes.boxes[0].ownerName, QStringLiteral("IDD_UPDATE_DIALOG"));
}

void UpdateDlgTest::enterInIdleAsksAndDecliningChangesNothing() {
  SimRig rig(sim::RadioOptions{});
  QVERIFY(rig.Open());
  const QStringList before = StateOf(rig.dialog);
  const auto opensBefore = rig.driver.UpdateOpenCount();

  rig.boxes.answers = {IDCANCEL};
  QTest::keyClick(rig.dialog.focusWidget(), Qt::Key_Return);

  QCOMPARE(rig.boxes.boxes.size(), 1u);
  const auto& box = rig.boxes.boxes[0];
  QCOMPARE(box.text, QStringLiteral("To rewrite Firmware:\n\n"
                                    "1. Remove the power supply cable from the Selkin.\n"
                                    "2. Remove the top cover of the Selkin.\n"
                                    "3. Turn the switch (S201) ON.\n"
                                    "4. Connect the RS-232C cable to the Selkin.\n"
                                    "5. Reconnect the power supply cable to the Selkin.\n\n"
                                    "When you are ready, click OK to start writing the firmware."));
  QCOMPARE(box.caption, QStringLiteral("Orvane Selkin Update"));
  QCOMPARE(box.type, MB_ICONINFORMATION | MB_OKCANCEL);

  QCOMPARE(StateOf(rig.dialog), before);
  QCOMPARE(rig.driver.UpdateOpenCount(), opensBefore);
  QVERIFY(rig.dialog.isVisible());
}

void UpdateDlgTest::standInDataOnARealPortWarnsBeforeTheConfirmation() {
  if (EmbeddedImageDataKind() != ImageDataKind::StandIn) QSKIP("built with real images");
  SimRig rig(OnARealLine());
  QVERIFY(rig.Open());
  const QStringList before = StateOf(rig.dialog);
  const auto opensBefore = rig.driver.UpdateOpenCount();
  const QString warning = QStringLiteral(
      "This copy of Selkin Update carries stand-in data, not the Selkin's firmware.\n"
      "Writing it to the Selkin will not make a working radio.\n\n"
      "Do you want to go on?");

  // No: nothing else is asked and nothing changes.
  rig.boxes.answers = {IDNO};
  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
  QCOMPARE(rig.boxes.boxes.size(), 1u);
  QCOMPARE(rig.boxes.boxes[0].text, warning);
  QCOMPARE(rig.boxes.boxes[0].caption, QStringLiteral("Orvane Selkin Update"));
  QCOMPARE(rig.boxes.boxes[0].type, MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2);
  QCOMPARE(StateOf(rig.dialog), before);
  QCOMPARE(rig.driver.UpdateOpenCount(), opensBefore);

  // Yes: the usual confirmation follows, and declining it still changes nothing.
  rig.boxes.answers = {IDYES, IDCANCEL};
  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
  QCOMPARE(rig.boxes.boxes.size(), 3u);
  QCOMPARE(rig.boxes.boxes[1].text, warning);
  QCOMPARE(rig.boxes.boxes[2].text, QString::fromLatin1(kConfirmText));
  QCOMPARE(rig.boxes.boxes[2].type, MB_ICONINFORMATION | MB_OKCANCEL);
  QCOMPARE(StateOf(rig.dialog), before);
  QCOMPARE(rig.driver.UpdateOpenCount(), opensBefore);

  // Yes and OK: the update runs.
  rig.boxes.answers = {IDYES, IDOK};
  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(rig.boxes.boxes.size(), 7u, 120000);
  QCOMPARE(rig.boxes.boxes[5].text, QString::fromLatin1(kCompletedText));
}

// The real box, answered with Enter as a hurried user would: No.
void UpdateDlgTest::standInWarningTakesNoOnEnter() {
  if (EmbeddedImageDataKind() != ImageDataKind::StandIn) QSKIP("built with real images");
  SimRig rig(OnARealLine());
  QVERIFY(rig.Open());
  rig.dialog.SetMessageBoxes(nullptr);
  const QStringList before = StateOf(rig.dialog);

  // Every box that comes up is recorded; the first gets Enter, any later one
  // (the confirmation, if No were not the default) Escape.
  QStringList shown;
  bool noIsDefault = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    shown << box->text();
    if (shown.size() == 1) {
      noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
      QTest::keyClick(box, Qt::Key_Return);
    } else {
      QTest::keyClick(box, Qt::Key_Escape);
    }
  });
  answer.start(20);
  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
  answer.stop();

  QCOMPARE(shown.size(), 1);
  QVERIFY(shown[0].startsWith(QStringLiteral("This copy of Selkin Update carries stand-in data")));
  QVERIFY(noIsDefault);
  QCOMPARE(StateOf(rig.dialog), before);
}

void UpdateDlgTest::escapeDoesNothingAndCloseEndsWhileIdle() {
  SimRig rig(sim::RadioOptions{});
  QVERIFY(rig.Open());
  QSignalSpy finished(&rig.dialog, &QDialog::finished);

  QTest::keyClick(rig.dialog.focusWidget(), Qt::Key_Escape);
  QTest::keyClick(Find(rig.dialog, "IDC_PORT_LIST"), Qt::Key_Escape);
  QVERIFY(rig.dialog.isVisible());
  QCOMPARE(finished.count(), 0);
  QCOMPARE(StateOf(rig.dialog), kIdle);

  QVERIFY(rig.dialog.close());
  QCOMPARE(finished.count(), 1);
  QCOMPARE(rig.dialog.result(), IDCANCEL);
  QVERIFY(rig.boxes.boxes.empty());
}

void UpdateDlgTest::emptyRateListEndsTheDialogWithAMessage() {
  // COM2 was usable at start and takes no rate any more when the user picks it:
  // it stays listed and the rate list is emptied.
  ProbeRig rig(std::map<std::string, std::uint32_t>{{"COM1", 115200}, {"COM2", 115200}});
  QVERIFY(rig.Open());
  rig.driver.SetHighestRate("COM2", 0);
  auto* ports = Find<QComboBox>(rig.dialog, "IDC_PORT_LIST");
  ports->setFocus();
  QTest::keyClick(ports, Qt::Key_Down);
  QCOMPARE(ports->currentText(), QStringLiteral("COM2"));
  QCOMPARE(Find<QComboBox>(rig.dialog, "IDC_RATE_LIST")->count(), 0);
  QSignalSpy finished(&rig.dialog, &QDialog::finished);

  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);

  QCOMPARE(finished.count(), 1);
  QCOMPARE(rig.dialog.result(), IDOK);
  QVERIFY(!rig.dialog.isVisible());
  // The confirmation, then why the window goes away.
  QCOMPARE(rig.boxes.boxes.size(), 2u);
  QCOMPARE(rig.boxes.boxes[1].text, QString::fromUtf8(kStartRefusedText));
  QCOMPARE(rig.boxes.boxes[1].type, static_cast<unsigned>(MB_ICONERROR));
  QCOMPARE(rig.driver.openHandles, 0);
}

void UpdateDlgTest::updatingStateRefusesCloseAndEscape() {
  ParkedRig rig(sim::RadioOptions{});
  QVERIFY(rig.Open());
  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
  QTRY_VERIFY(rig.sleeper.Entered());

  const QStringList updating = kUpdatingControls + kUpdatingMenu;
  QCOMPARE(UpdatingState(rig.dialog), updating);

  QSignalSpy finished(&rig.dialog, &QDialog::finished);
  QTest::keyClick(rig.dialog.focusWidget(), Qt::Key_Escape);
  QVERIFY(!rig.dialog.close());
  rig.dialog.reject();
  QCOMPARE(finished.count(), 0);
  QVERIFY(rig.dialog.isVisible());
  QCOMPARE(UpdatingState(rig.dialog), updating);

  // Help works while Updating too, and changes nothing of the window.
  QTest::keyClick(rig.dialog.focusWidget(), Qt::Key_F1);
  QTRY_VERIFY(OpenHelp() != nullptr);
  QCOMPARE(UpdatingState(rig.dialog), updating);

  // Let it end: cancel and release the worker.
  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_CANCEL"), Qt::LeftButton);
  rig.sleeper.Open();
  QTRY_COMPARE(rig.boxes.boxes.size(), 2u);
  QCOMPARE(StateOf(rig.dialog), kIdle);
}

void UpdateDlgTest::enterWhileUpdatingCancels() {
  ParkedRig rig(sim::RadioOptions{});
  QVERIFY(rig.Open());
  QTest::keyClick(rig.dialog.focusWidget(), Qt::Key_Return);
  QTRY_VERIFY(rig.sleeper.Entered());
  QCOMPARE(rig.dialog.focusWidget(), Button(rig.dialog, "IDC_BTN_CANCEL"));

  QTest::keyClick(rig.dialog.focusWidget(), Qt::Key_Return);
  rig.sleeper.Open();

  QTRY_COMPARE(rig.boxes.boxes.size(), 2u);
  const auto& box = rig.boxes.boxes[1];
  QCOMPARE(box.text, kCancelled);
  QCOMPARE(box.type, MB_ICONWARNING | MB_OK);
  QVERIFY(box.cancelEnabledWhileShown);
  QCOMPARE(StateOf(rig.dialog), kIdle);
  QVERIFY(rig.dialog.isVisible());
}

void UpdateDlgTest::fullUpdateEndsWithSuccessPairThenIdle() {
  SimRig rig(sim::RadioOptions{});
  QVERIFY(rig.Open());
  auto* ports = Find<QComboBox>(rig.dialog, "IDC_PORT_LIST");
  auto* rates = Find<QComboBox>(rig.dialog, "IDC_RATE_LIST");

  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(rig.boxes.boxes.size(), 3u, 120000);

  const auto& done = rig.boxes.boxes[1];
  QCOMPARE(done.text, QStringLiteral("Completed!  The firmware has been updated."));
  QCOMPARE(done.caption, QStringLiteral("Orvane Selkin Update"));
  QCOMPARE(done.type, MB_ICONINFORMATION | MB_OK);
  const auto& normal = rig.boxes.boxes[2];
  QCOMPARE(normal.text, QStringLiteral("To return the Selkin to normal mode: \n\n"
                                       "1. Remove the power supply cable from the Selkin.\n"
                                       "2. Remove the RS-232C cable from the Selkin.\n"
                                       "3. Turn the switch (S201) OFF.\n"
                                       "4. Reattach the top cover of the Selkin.\n"
                                       "5. Reconnect the power supply cable to the Selkin.\n"
                                       "6. Execute the FULL RESET of the Selkin."));
  QCOMPARE(normal.type, MB_ICONINFORMATION | MB_OK);
  // Both boxes came while the window still showed Updating.
  QVERIFY(done.cancelEnabledWhileShown);
  QVERIFY(normal.cancelEnabledWhileShown);

  QCOMPARE(StateOf(rig.dialog), kIdle);
  QCOMPARE(ports->currentText(), QStringLiteral("COM1"));
  QCOMPARE(rates->currentText(), QStringLiteral("Auto"));
  QCOMPARE(rig.driver.Violations().size(), 0u);
  QVERIFY(!rig.driver.IsOpen());
  const auto& flash = rig.driver.Radio().Flash();
  const auto image = EmbeddedImages().firmware;
  QVERIFY(std::equal(image.begin(), image.end(), flash.begin(), flash.end()));
}

void UpdateDlgTest::silentRadioTimesOutThroughTheReadTimer() {
  // The radio takes the set-up's first command and never answers it: only the
  // window's read timer can end that wait (one real deadline of one second).
  sim::RadioOptions options;
  options.faults.push_back(sim::Fault::Replace(sim::ReplyPoint::kUnit, {}));
  SimRig rig(options);
  QVERIFY(rig.Open());

  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(rig.boxes.boxes.size(), 2u, 30000);
  QCOMPARE(rig.boxes.boxes[1].text, kCommunication);
  QCOMPARE(rig.boxes.boxes[1].type, MB_ICONWARNING | MB_OK);
  QCOMPARE(StateOf(rig.dialog), kIdle);
}

void UpdateDlgTest::radioAnsweringLateButInTimeIsUpdated() {
  // Five replies in a row that each take three quarters of their one-second
  // deadline: the window must arm the read timer for the engine's deadline,
  // not for less (a read ended by the half-second progress timer, or by half
  // the period, fails here). That a tick never comes before its time, to the
  // millisecond, EngineTimerTest shows without a radio in the way. Closer to
  // the deadline this run measured the machine: a reply due 30 ms (and once
  // 100 ms) before it still missed it on a loaded two-core machine, as the
  // worker, which runs below normal priority, woke too late to take it.
  sim::RadioOptions options;
  for (sim::ReplyPoint point :
       {sim::ReplyPoint::kUnit, sim::ReplyPoint::kDeviceSelect, sim::ReplyPoint::kNewRate,
        sim::ReplyPoint::kRateConfirm, sim::ReplyPoint::kEnterProgramming}) {
    options.faults.push_back(sim::Fault::Delay(point, std::chrono::milliseconds(750)));
  }
  SimRig rig(options);
  QVERIFY(rig.Open());

  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(rig.boxes.boxes.size() >= 2u, 120000);
  QCOMPARE(rig.boxes.boxes[1].text, QStringLiteral("Completed!  The firmware has been updated."));
  QVERIFY(rig.driver.Radio().FaultFired());
  QCOMPARE(rig.driver.Violations().size(), 0u);
}

void UpdateDlgTest::portBusyForAMomentIsProbedAgainAtUpdate() {
  // The probe of the picked port could not open it: "Auto" is listed but has no
  // rate to choose from. Still busy at Update, the window says so and starts
  // nothing; free again, it probes afresh and the update runs with the rates.
  ProbeRig rig(std::map<std::string, std::uint32_t>{{"COM1", 115200}, {"COM2", 115200}});
  QVERIFY(rig.Open());
  rig.driver.SetHighestRate("COM2", kPortBusy);
  auto* ports = Find<QComboBox>(rig.dialog, "IDC_PORT_LIST");
  ports->setFocus();
  QTest::keyClick(ports, Qt::Key_Down);
  QCOMPARE(ports->currentText(), QStringLiteral("COM2"));
  QCOMPARE(Find<QComboBox>(rig.dialog, "IDC_RATE_LIST")->currentText(), QStringLiteral("Auto"));

  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
  QCOMPARE(rig.boxes.boxes.size(), 2u);
  QCOMPARE(rig.boxes.boxes[1].text, QStringLiteral("Failed to open serial port."));
  QCOMPARE(rig.boxes.boxes[1].type, MB_ICONWARNING | MB_OK);
  QCOMPARE(StateOf(rig.dialog), kIdle);
  QCOMPARE(rig.driver.workerOpens.load(), 0);

  rig.driver.SetHighestRate("COM2", 57600);
  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
  // Probed afresh: the engine got the rates the port takes.
  QVERIFY(rig.writer->RateMaskGiven() != 0u);
  // The worker's open of this stand-in port fails: the update itself did start.
  QTRY_COMPARE(rig.boxes.boxes.size(), 4u);
  QCOMPARE(rig.driver.workerOpens.load(), 1);
  QCOMPARE(rig.driver.openHandles, 0);
}

void UpdateDlgTest::failureCodesShowTheirMessage_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("message");
  for (int code : {0x11, 0x12, 0x21, 0x25, 0x2B, 0x51, 0x53, 0x80, ERR_TIMEOUT, ERR_COMM}) {
    QTest::addRow("radio or line 0x%02X", code) << code << kCommunication;
  }
  QTest::newRow("port open") << ERR_PORT_OPEN << QStringLiteral("Failed to open serial port.");
  QTest::newRow("not detected") << ERR_NOT_DETECTED
                                << QStringLiteral("Could not detect the Selkin.");
  QTest::newRow("cancelled") << ERR_CANCELLED << kCancelled;
  QTest::newRow("verify") << ERR_VERIFY << QStringLiteral("Verify error.");
  for (int code : {0x54, 0xFF, 0x95, 0x10, 0, -1, 0x111}) {
    QTest::addRow("default %d", code) << code << kUnexpected;
  }
}

void UpdateDlgTest::failureCodesShowTheirMessage() {
  QFETCH(int, code);
  QFETCH(QString, message);
  ProbeRig rig(std::map<std::string, std::uint32_t>{{"COM1", 115200}});
  QVERIFY(rig.Open());
  QVERIFY(RunOneUpdate(rig));
  UpdateNotify& worker = rig.writer->Notify();
  // Leave something on the display for the reset to clear, by the progress timer.
  rig.writer->SetProgress(1, 2, PHASE_TRANSFER);
  QVERIFY(FromWorker([&] { return worker.SetTimer(TIMER_PROGRESS, 10); }));
  QTRY_COMPARE(Find<QLabel>(rig.dialog, "IDC_PERCENT_TEXT")->text(), QStringLiteral("50%"));
  QVERIFY(FromWorker([&] { return worker.KillTimer(TIMER_PROGRESS); }));

  QVERIFY(FromWorker([&] { return worker.PostMessage(WM_UPDATE_FAILED, code, 0); }));

  QTRY_COMPARE(rig.boxes.boxes.size(), 1u);
  QCOMPARE(rig.boxes.boxes[0].text, message);
  QCOMPARE(rig.boxes.boxes[0].caption, QStringLiteral("Orvane Selkin Update"));
  QCOMPARE(rig.boxes.boxes[0].type, MB_ICONWARNING | MB_OK);
  QCOMPARE(StateOf(rig.dialog), kIdle);
}

void UpdateDlgTest::showProgress_data() {
  QTest::addColumn<quint32>("position");
  QTest::addColumn<quint32>("maximum");
  QTest::addColumn<int>("phase");
  QTest::addColumn<int>("bar");
  QTest::addColumn<QString>("percent");
  QTest::addColumn<QString>("phaseText");
  const QString prepare = QStringLiteral("Preparing to transfer the firmware...");
  const QString transfer = QStringLiteral("Transferring the firmware...");
  const QString verify = QStringLiteral("Verifying the firmware...");
  // The display starts at 1 of 4 in the verify phase: 25%, "Verifying ...".
  QTest::newRow("maximum 0 changes nothing") << 7u << 0u << 2 << 25 << "25%" << verify;
  QTest::newRow("1 of 3 truncates") << 1u << 3u << 1 << 33 << "33%" << prepare;
  QTest::newRow("at the maximum") << 262154u << 262154u << 2 << 100 << "100%" << transfer;
  QTest::newRow("past the maximum") << 5000u << 1952u << 1 << 100 << "100%" << prepare;
  QTest::newRow("start of verify") << 0u << 24577u << 3 << 0 << "0%" << verify;
  QTest::newRow("phase 0") << 1u << 2u << 0 << 50 << "50%"
                           << "";
  QTest::newRow("phase 4") << 3u << 4u << 4 << 75 << "75%"
                           << "";
  QTest::newRow("phase -1") << 1u << 10u << -1 << 10 << "10%"
                            << "";
}

void UpdateDlgTest::showProgress() {
  QFETCH(quint32, position);
  QFETCH(quint32, maximum);
  QFETCH(int, phase);
  QFETCH(int, bar);
  QFETCH(QString, percent);
  QFETCH(QString, phaseText);
  ProbeRig rig(std::map<std::string, std::uint32_t>{{"COM1", 115200}});
  QVERIFY(rig.Open());
  QVERIFY(RunOneUpdate(rig));
  UpdateNotify& worker = rig.writer->Notify();
  rig.writer->SetProgress(1, 4, PHASE_VERIFY);
  QVERIFY(FromWorker([&] { return worker.SetTimer(TIMER_PROGRESS, 10); }));
  QTRY_COMPARE(Find<QLabel>(rig.dialog, "IDC_PERCENT_TEXT")->text(), QStringLiteral("25%"));

  rig.writer->SetProgress(position, maximum, static_cast<std::int16_t>(phase));
  if (maximum == 0) {
    QTest::qWait(100);  // ten ticks, none of which may change the display
  } else {
    QTRY_COMPARE(Find<QLabel>(rig.dialog, "IDC_PERCENT_TEXT")->text(), percent);
  }
  QVERIFY(FromWorker([&] { return worker.KillTimer(TIMER_PROGRESS); }));

  QCOMPARE(Find<QProgressBar>(rig.dialog, "IDC_PROGRESS")->value(), bar);
  QCOMPARE(Find<QLabel>(rig.dialog, "IDC_PERCENT_TEXT")->text(), percent);
  QCOMPARE(Find<QLabel>(rig.dialog, "IDC_PHASE_TEXT")->text(), phaseText);
}

QString AccessibleName(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

// What a screen reader reads of the progress display: the bar named by the
// phase, the percentage as last announced, and nothing once Idle again.
void UpdateDlgTest::progressIsNamedForAScreenReader() {
  ProbeRig rig(std::map<std::string, std::uint32_t>{{"COM1", 115200}});
  QVERIFY(rig.Open());
  QVERIFY(RunOneUpdate(rig));
  auto* bar = Find<QProgressBar>(rig.dialog, "IDC_PROGRESS");
  auto* percent = Find<QLabel>(rig.dialog, "IDC_PERCENT_TEXT");
  auto* phase = Find<QLabel>(rig.dialog, "IDC_PHASE_TEXT");
  QCOMPARE(AccessibleName(bar), QString());
  QCOMPARE(phase->buddy(), bar);

  // The ticks and the end of an update, as its worker gives them.
  UpdateNotify& worker = rig.writer->Notify();
  rig.writer->SetProgress(1, 4, PHASE_TRANSFER);
  QVERIFY(FromWorker([&] { return worker.SetTimer(TIMER_PROGRESS, 10); }));
  // The first tick of a phase tells it at once, with its percentage.
  QTRY_COMPARE(AccessibleName(bar), QStringLiteral("Transferring the firmware..."));
  QCOMPARE(AccessibleName(percent), QStringLiteral("25%"));
  QCOMPARE(AccessibleName(phase), QStringLiteral("Transferring the firmware..."));
  QAccessibleInterface* accessibleBar = QAccessible::queryAccessibleInterface(bar);
  QVERIFY(accessibleBar->valueInterface() != nullptr);
  QCOMPARE(accessibleBar->valueInterface()->currentValue().toInt(), 25);

  // A new percentage is told within a second or so; the bar's value is at once.
  rig.writer->SetProgress(3, 4, PHASE_TRANSFER);
  QTRY_COMPARE(accessibleBar->valueInterface()->currentValue().toInt(), 75);
  QTRY_COMPARE(AccessibleName(percent), QStringLiteral("75%"));
  rig.writer->SetProgress(0, 4, PHASE_VERIFY);
  QTRY_COMPARE(AccessibleName(bar), QStringLiteral("Verifying the firmware..."));
  QVERIFY(FromWorker([&] { return worker.KillTimer(TIMER_PROGRESS); }));

  QVERIFY(FromWorker([&] { return worker.PostMessage(WM_UPDATE_FAILED, ERR_VERIFY, 0); }));
  QTRY_COMPARE(StateOf(rig.dialog), kIdle);
  QCOMPARE(AccessibleName(bar), QString());
  QCOMPARE(AccessibleName(percent), QString());
  QCOMPARE(AccessibleName(phase), QString());
}

void UpdateDlgTest::timersAndMessagesFromAnotherThread() {
  ProbeRig rig(std::map<std::string, std::uint32_t>{{"COM1", 115200}});
  QVERIFY(rig.Open());
  QVERIFY(RunOneUpdate(rig));
  UpdateNotify& notify = rig.writer->Notify();
  rig.writer->SetProgress(1, 4, PHASE_TRANSFER);

  bool armed = false;
  bool unknownArmed = true;
  std::thread([&] {
    armed = notify.SetTimer(TIMER_PROGRESS, 20);
    unknownArmed = notify.SetTimer(7, 20);
  }).join();
  QVERIFY(armed);
  QVERIFY(!unknownArmed);
  QTRY_COMPARE(Find<QLabel>(rig.dialog, "IDC_PERCENT_TEXT")->text(), QStringLiteral("25%"));
  QCOMPARE(Find<QLabel>(rig.dialog, "IDC_PHASE_TEXT")->text(),
           QStringLiteral("Transferring the firmware..."));

  // Once killed, a tick no longer shows what the engine holds.
  std::thread([&] { notify.KillTimer(TIMER_PROGRESS); }).join();
  QTest::qWait(0);
  rig.writer->SetProgress(3, 4, PHASE_TRANSFER);
  QTest::qWait(100);
  QCOMPARE(Find<QLabel>(rig.dialog, "IDC_PERCENT_TEXT")->text(), QStringLiteral("25%"));

  // The completion message arrives on the window's thread, not the caller's.
  bool posted = false;
  std::thread([&] { posted = notify.PostMessage(WM_UPDATE_FAILED, ERR_VERIFY, 0); }).join();
  QVERIFY(posted);
  QVERIFY(rig.boxes.boxes.empty());
  QTRY_COMPARE(rig.boxes.boxes.size(), 1u);
  QCOMPARE(rig.boxes.boxes[0].text, QStringLiteral("Verify error."));
  QVERIFY(!notify.PostMessage(WM_APP + 9, 0, 0));
}

void UpdateDlgTest::windowMenuStatesAndAboutBox() {
  ProbeRig rig(std::map<std::string, std::uint32_t>{{"COM1", 115200}});
  QVERIFY(rig.Open());
  auto* menu = Find<QMenu>(rig.dialog, "SystemMenu");
  QVERIFY(menu != nullptr);

  QStringList items;
  for (QAction* action : menu->actions()) {
    items << (action->isSeparator() ? QStringLiteral("-")
                                    : action->text() + (action->isEnabled() ? "" : " (grayed)"));
  }
  QCOMPARE(items, (QStringList{"&Restore (grayed)", "&Move", "&Size (grayed)", "Mi&nimize",
                               "Ma&ximize (grayed)", "-", "&Close\tAlt+F4", "-",
                               "Selkin Update Version information(&A)...", "Show Update Logs..."}));

  // Minimise and restore swap their items, chosen from the menu or done by
  // the title bar's buttons.
  const std::function<void()> minimise[] = {[&] { MenuItem(rig.dialog, SC_MINIMIZE)->trigger(); },
                                            [&] { rig.dialog.showMinimized(); }};
  const std::function<void()> restore[] = {[&] { MenuItem(rig.dialog, SC_RESTORE)->trigger(); },
                                           [&] { rig.dialog.showNormal(); }};
  for (int way = 0; way < 2; ++way) {
    minimise[way]();
    QTRY_VERIFY(rig.dialog.isMinimized());
    QVERIFY(MenuItemEnabled(rig.dialog, SC_RESTORE));
    QVERIFY(!MenuItemEnabled(rig.dialog, SC_MINIMIZE));
    restore[way]();
    QTRY_VERIFY(!rig.dialog.isMinimized());
    QVERIFY(!MenuItemEnabled(rig.dialog, SC_RESTORE));
    QVERIFY(MenuItemEnabled(rig.dialog, SC_MINIMIZE));
  }
  QApplication::setActiveWindow(&rig.dialog);
  QVERIFY(QTest::qWaitForWindowActive(&rig.dialog));

  // From the keyboard where there is no menu key: Shift+F10. (The menu key
  // is the window system's, which the desktop tests press.)
  QTest::keyClick(rig.dialog.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
  QTRY_VERIFY(menu->isVisible());
  menu->hide();
  QApplication::setActiveWindow(&rig.dialog);
  QVERIFY(QTest::qWaitForWindowActive(&rig.dialog));

  // The about item (any id whose masked value is 16) runs the about box modally.
  QString title;
  QString version;
  QTimer::singleShot(0, [&] {
    auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
    if (about == nullptr) return;
    title = about->windowTitle();
    if (auto* text = about->findChild<QLabel*>(QStringLiteral("VersionText"))) {
      version = text->text();
    }
    QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
  });
  MenuItem(rig.dialog, IDM_ABOUTBOX)->trigger();
  QCOMPARE(title, QStringLiteral("Selkin Update Version information"));
  QCOMPARE(version, QStringLiteral("Orvane Selkin Update Version 1.07"));
  QCOMPARE(StateOf(rig.dialog), kIdle);
}

void UpdateDlgTest::helpOpensAtStartPageAndClosesWithTheWindow() {
  auto rig = std::make_unique<ProbeRig>(std::map<std::string, std::uint32_t>{{"COM1", 115200}});
  QVERIFY(rig->Open());

  // F1 with the port list focused opens the same start page as the button.
  Find(rig->dialog, "IDC_PORT_LIST")->setFocus();
  QTest::keyClick(Find(rig->dialog, "IDC_PORT_LIST"), Qt::Key_F1);
  QPointer<HelpWindow> help = OpenHelp();
  QVERIFY(help != nullptr);
  QVERIFY(help->isWindow());
  QCOMPARE(help->parentWidget(), nullptr);
  QVERIFY(help->isVisible());
  QCOMPARE(help->Source(), QUrl(QString::fromLatin1(kHelpStartPage)));
  QCOMPARE(help->findChild<QTextBrowser*>()->documentTitle(), QStringLiteral("Selkin Update Help"));

  QTest::mouseClick(Button(rig->dialog, "IDC_BTN_HELP"), Qt::LeftButton);
  QCOMPARE(HelpWindowCount(), 1);
  QCOMPARE(help->Source(), QUrl(QString::fromLatin1(kHelpStartPage)));

  // Ending the dialog closes it.
  QTest::mouseClick(Button(rig->dialog, "IDOK"), Qt::LeftButton);
  QCOMPARE(rig->dialog.result(), IDOK);
  QVERIFY(help.isNull());

  // So does destroying a window that never ended.
  rig = std::make_unique<ProbeRig>(std::map<std::string, std::uint32_t>{{"COM1", 115200}});
  QVERIFY(rig->Open());
  QTest::mouseClick(Button(rig->dialog, "IDC_BTN_HELP"), Qt::LeftButton);
  help = OpenHelp();
  QVERIFY(help != nullptr);
  rig.reset();
  QVERIFY(help.isNull());
}

// Keys pressed on the help window as the window system delivers them, which
// is where a modal window blocks the windows it is modal to.
void PressOnWindow(QWidget* widget, Qt::Key key) {
  QTest::keyClick(widget->window()->windowHandle(), key);
}

void UpdateDlgTest::helpWindowTakesKeysWhileTheDialogAndItsBoxesAreModal() {
  ProbeRig rig(std::map<std::string, std::uint32_t>{{"COM1", 115200}});
  rig.dialog.SetMessageBoxes(nullptr);
  struct Seen {
    bool helpActive = false;
    bool helpClosedByEscape = false;
    bool helpClosedUnderTheBox = false;
    QString box;
  } seen;
  QTimer::singleShot(0, &rig.dialog, [&] {
    QVERIFY(QTest::qWaitForWindowActive(&rig.dialog));
    // F1 in the main window while it runs modally: the help window takes the
    // focus, and Esc there closes it.
    PressOnWindow(&rig.dialog, Qt::Key_F1);
    QPointer<HelpWindow> help = OpenHelp();
    QVERIFY(help != nullptr);
    seen.helpActive = QTest::qWaitForWindowActive(help);
    PressOnWindow(help, Qt::Key_Escape);
    seen.helpClosedByEscape = QTest::qWaitFor([&] { return help.isNull(); });

    // With the confirmation box up, the help window opened before it still
    // takes the focus (a click on it) and its keys, and the box is still
    // there afterwards.
    help = DisplayHelpTopic();
    QTimer::singleShot(0, &rig.dialog, [&, help] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      seen.box = box->text();
      QPointer<HelpWindow> open = help;
      open->activateWindow();
      if (!QTest::qWaitForWindowActive(open)) return;
      PressOnWindow(open, Qt::Key_Escape);
      seen.helpClosedUnderTheBox = QTest::qWaitFor([&] { return open.isNull(); }) &&
                                   QApplication::activeModalWidget() == box;
      box->reject();
    });
    QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
    QTest::mouseClick(Button(rig.dialog, "IDOK"), Qt::LeftButton);
  });
  QCOMPARE(rig.dialog.DoModal(), IDOK);
  QVERIFY(seen.helpActive);
  QVERIFY(seen.helpClosedByEscape);
  QCOMPARE(seen.box, QString::fromLatin1(kConfirmText));
  QVERIFY(seen.helpClosedUnderTheBox);
}

void UpdateDlgTest::f1InABoxOfTheWindowPutsNothingOverIt() {
  ProbeRig rig(std::map<std::string, std::uint32_t>{{"COM1", 115200}});
  QVERIFY(rig.Open());
  QVERIFY(RunOneUpdate(rig));
  UpdateNotify& worker = rig.writer->Notify();
  // The window's own modal boxes, as a user meets them.
  rig.dialog.SetMessageBoxes(nullptr);

  // The confirmation, then an outcome box: F1 in either leaves it alone on
  // top, and once it has gone the window is Idle and answers Enter.
  F1InABox confirm;
  PressF1InTheNextBox(rig.dialog, confirm, Qt::Key_Escape);
  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
  F1InABox outcome;
  PressF1InTheNextBox(rig.dialog, outcome, Qt::Key_Return);
  QVERIFY(FromWorker([&] { return worker.PostMessage(WM_UPDATE_FAILED, ERR_VERIFY, 0); }));
  QTRY_VERIFY(!outcome.text.isEmpty());

  const struct {
    F1InABox& seen;
    QString text;
  } rows[] = {{confirm, QString::fromLatin1(kConfirmText)},
              {outcome, QStringLiteral("Verify error.")}};
  for (const auto& row : rows) {
    QCOMPARE(row.seen.text, row.text);
    QCOMPARE(row.seen.boxes, 1);
    QCOMPARE(row.seen.helpWindows, 0);
    QVERIFY(row.seen.boxStillModal);
  }
  QCOMPARE(BoxesShown(), 0);
  QCOMPARE(StateOf(rig.dialog), kIdle);

  F1InABox next;
  PressF1InTheNextBox(rig.dialog, next, Qt::Key_Escape);
  QTest::keyClick(rig.dialog.focusWidget(), Qt::Key_Return);
  QCOMPARE(next.text, QString::fromLatin1(kConfirmText));
  QCOMPARE(StateOf(rig.dialog), kIdle);
}

void UpdateDlgTest::anUpdateWritesItsLogIntoTheStateFolder() {
  QTemporaryDir state;
  QVERIFY(state.isValid());
  SetStateHome(state.path());
  const QString folder = LogFolderUnder(state.path());
  {
    SimRig rig(sim::RadioOptions{});
    QVERIFY(rig.Open());
    QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rig.boxes.boxes.size(), 3u, 120000);
    QCOMPARE(rig.boxes.boxes[1].text, QString::fromLatin1(kCompletedText));
    // Written off the window's thread, soon after the completion.
    QTRY_COMPARE_WITH_TIMEOUT(LogsIn(folder).size(), 1, 20000);
  }
  const QStringList logs = LogsIn(folder);
  QCOMPARE(logs.size(), 1);
  const QString text = ReadText(folder + "/" + logs[0]);
  const QString tool =
      QStringLiteral("Tool:           %1 %2\n")
          .arg(QCoreApplication::applicationName(), QLatin1String(SelkinVersion()));
  QVERIFY2(text.contains(tool), qPrintable(text));
  QVERIFY(text.contains(QStringLiteral("Port:           COM1\n")));
  QVERIFY(text.contains(QStringLiteral("Device:         ") + QString::fromStdString(SimDevice())));
  QVERIFY(text.contains(QStringLiteral("Rate asked for: Auto\n")));
  // The phase it ended in, seen once more with the completion message; the
  // dialog core's suite shows every phase seen on the ticks.
  QVERIFY(text.contains(QStringLiteral("  Verifying the firmware...")));
  QVERIFY(text.contains(QStringLiteral("Outcome:        succeeded\n")));
  QVERIFY(!text.contains(QStringLiteral("Trace:")));
}

// The item comes right after the about item; chosen, it makes the folder the
// logs go to and hands it to the file manager, while Idle and while Updating.
void UpdateDlgTest::logItemAfterAboutOpensTheFolderInBothStates() {
  QTemporaryDir state;
  QVERIFY(state.isValid());
  SetStateHome(state.path());
  const QString folder = LogFolderUnder(state.path());
  ParkedRig rig(sim::RadioOptions{});
  QVERIFY(rig.Open());
  auto* menu = Find<QMenu>(rig.dialog, "SystemMenu");
  QVERIFY(menu != nullptr);
  const QList<QAction*> actions = menu->actions();
  QVERIFY(actions.size() >= 2);
  QCOMPARE(actions[actions.size() - 2]->data().toUInt(), IDM_ABOUTBOX);
  QCOMPARE(actions.last()->data().toUInt(), IDM_SHOWLOGS);
  QCOMPARE(actions.last()->text(), QStringLiteral("Show Update Logs..."));
  QVERIFY(!QDir(folder).exists());

  MenuItem(rig.dialog, IDM_SHOWLOGS)->trigger();
  QCOMPARE(rig.opened.size(), 1u);
  QCOMPARE(QString::fromStdString(rig.opened[0].string()), folder);
  QVERIFY(QDir(folder).exists());
  QVERIFY(rig.boxes.boxes.empty());
  QCOMPARE(StateOf(rig.dialog), kIdle);

  // Mid-update: the update goes on, as it was.
  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
  QTRY_VERIFY(rig.sleeper.Entered());
  const QStringList updating = UpdatingState(rig.dialog);
  QVERIFY(MenuItemEnabled(rig.dialog, IDM_SHOWLOGS));
  MenuItem(rig.dialog, IDM_SHOWLOGS)->trigger();
  QCOMPARE(rig.opened.size(), 2u);
  QCOMPARE(UpdatingState(rig.dialog), updating);

  // A file manager that cannot open it: the window says so, and where the logs are.
  rig.openFailure = "xdg-open was not found (it comes with xdg-utils)";
  rig.boxes.boxes.clear();
  MenuItem(rig.dialog, IDM_SHOWLOGS)->trigger();
  QCOMPARE(rig.boxes.boxes.size(), 1u);
  QCOMPARE(rig.boxes.boxes[0].text,
           QStringLiteral("The folder of the update logs could not be opened: xdg-open was not "
                          "found (it comes with xdg-utils).\n\nThe logs are in:\n") +
               folder);
  QCOMPARE(rig.boxes.boxes[0].caption, QStringLiteral("Orvane Selkin Update"));
  QCOMPARE(rig.boxes.boxes[0].type, MB_ICONWARNING | MB_OK);
  QCOMPARE(UpdatingState(rig.dialog), updating);

  // And the file manager's later word, which comes through the window's thread.
  rig.boxes.boxes.clear();
  FromWorker([&] {
    QMetaObject::invokeMethod(
        &rig.dialog, [&] { rig.dialog.OnFolderNotOpened(folder.toStdString(), "it failed"); },
        Qt::QueuedConnection);
    return true;
  });
  QTRY_COMPARE(rig.boxes.boxes.size(), 1u);
  QVERIFY(rig.boxes.boxes[0].text.startsWith(
      QStringLiteral("The folder of the update logs could not be opened: it failed.")));

  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_CANCEL"), Qt::LeftButton);
  rig.sleeper.Open();
  QTRY_COMPARE(StateOf(rig.dialog), kIdle);
}

// Shift+F10, then Up to the last item, which is the log item, and Enter.
void UpdateDlgTest::logItemFromTheKeyboard() {
  ProbeRig rig(std::map<std::string, std::uint32_t>{{"COM1", 115200}});
  QVERIFY(rig.Open());
  auto* menu = Find<QMenu>(rig.dialog, "SystemMenu");
  QTest::keyClick(rig.dialog.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
  QTRY_VERIFY(menu->isVisible());
  QTest::keyClick(menu, Qt::Key_Up);
  QTRY_COMPARE(menu->activeAction(), MenuItem(rig.dialog, IDM_SHOWLOGS));
  QTest::keyClick(menu, Qt::Key_Return);
  QTRY_COMPARE(rig.opened.size(), 1u);
  QTRY_VERIFY(!menu->isVisible());
  QApplication::setActiveWindow(&rig.dialog);
  QVERIFY(QTest::qWaitForWindowActive(&rig.dialog));
  QTRY_VERIFY(rig.dialog.focusWidget() != nullptr);
}

// XDG_STATE_HOME under a plain file: the update is as it would be; the item
// then says once that the log could not be written, and each time that the
// folder cannot be made, and hands nothing to the file manager.
void UpdateDlgTest::anUnwritableLogFolderLeavesTheUpdateAndIsSaidOnce() {
  QTemporaryDir temp;
  QVERIFY(temp.isValid());
  const QString plain = temp.path() + QStringLiteral("/plain");
  {
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
  }
  SetStateHome(plain + QStringLiteral("/state"));
  SimRig rig(sim::RadioOptions{});
  QVERIFY(rig.Open());
  QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(rig.boxes.boxes.size(), 3u, 120000);
  QCOMPARE(rig.boxes.boxes[1].text, QString::fromLatin1(kCompletedText));
  QCOMPARE(rig.boxes.boxes[2].text, QString::fromLatin1(kNormalModeText));
  QCOMPARE(StateOf(rig.dialog), kIdle);

  const QString notMade =
      QStringLiteral("The folder of the update logs could not be made: %1 is not a folder.")
          .arg(plain);
  // The log is written soon after the update; until its failure is known the
  // item has only the folder to tell of.
  QStringList said;
  for (int attempt = 0; attempt < 200 && said.size() != 2; ++attempt) {
    if (attempt > 0) QTest::qWait(100);
    rig.boxes.boxes.clear();
    MenuItem(rig.dialog, IDM_SHOWLOGS)->trigger();
    said.clear();
    for (const auto& box : rig.boxes.boxes) said << box.text;
  }
  QCOMPARE(said.size(), 2);
  QVERIFY2(said[0].startsWith(QStringLiteral("The update log could not be written to ")),
           qPrintable(said[0]));
  QVERIFY(said[0].contains(plain));
  QCOMPARE(said[1], notMade);
  rig.boxes.boxes.clear();
  MenuItem(rig.dialog, IDM_SHOWLOGS)->trigger();
  QCOMPARE(rig.boxes.boxes.size(), 1u);
  QCOMPARE(rig.boxes.boxes[0].text, notMade);
  QVERIFY(rig.opened.empty());
}


// SIGTERM, SIGHUP or SIGINT to an idle window ends it at once, as a close
// would, also with the question before an update up; once it has gone the
// signal does nothing (the next window takes it again).
void UpdateDlgTest::aStopSignalWithNoUpdateEndsTheWindowAtOnce() {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    const QString name = QString::fromLatin1(StopSignalWatch::SignalName(signal));
    for (const bool asking : {false, true}) {
      {
        ProbeRig rig(std::map<std::string, std::uint32_t>{{"COM1", 115200}});
        QVERIFY(rig.Open());
        QSignalSpy finished(&rig.dialog, &QDialog::finished);
        if (asking) {
          // The box is recorded, not shown: the signal comes while it is up.
          rig.boxes.whileShown = [&](const QString&) {
            raise(signal);
            // The box's own loop lets the signal's news in.
            // Had it not ended, the answer starts an update, which fails the case.
            return QTest::qWaitFor([&] { return finished.size() == 1; }, 10000) ? IDCANCEL
                                                                                : IDOK;
          };
          QTest::mouseClick(Button(rig.dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
        } else {
          raise(signal);
          QTRY_COMPARE(finished.size(), 1);
        }
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toInt(), static_cast<int>(IDCANCEL));
        QVERIFY2(rig.writer == nullptr || rig.writer->RateMaskGiven() == 0, qPrintable(name));
      }
      // This process would have been ended by it otherwise.
      raise(signal);
    }
  }
}

// As the demo runs: the simulated radio paced on a pseudo-terminal behind the
// platform's driver. SIGTERM mid-transfer cancels the update; the window stays
// until the worker has ended, the port closed and the radio's session with
// it, then ends with the log written, cancelled, noting the signal. A second
// signal meanwhile changes nothing.
void UpdateDlgTest::aStopSignalMidUpdateCancelsItAndEndsOnceItHasStopped() {
  QTemporaryDir state;
  QVERIFY(state.isValid());
  SetStateHome(state.path());
  const QString folder = LogFolderUnder(state.path());

  sim::RadioOptions options;
  options.pace = true;
  sim::PtyRadioServer radio(options);
  std::string error;
  QVERIFY2(radio.Start(&error), error.c_str());
  const std::string device = radio.DevicePath();
  const PortResolver onlyCom1 = [device](const char* name) {
    return name != nullptr && std::string(name) == "COM1" ? device : std::string();
  };
  const auto driver = MakePlatformSerialDriver(onlyCom1);
  RealSleeper sleeper;
  RecordingMessageBoxes boxes;
  {
    CUpdateDlg dialog(*driver, sleeper, onlyCom1);
    dialog.SetMessageBoxes(&boxes);
    dialog.OnInitDialog();
    dialog.show();
    QSignalSpy finished(&dialog, &QDialog::finished);
    QTest::mouseClick(Button(dialog, "IDC_BTN_UPDATE"), Qt::LeftButton);
    QCOMPARE(boxes.boxes.size(), 1u);  // the question, answered OK
    // Well into the boot program's upload.
    auto* percent = dialog.findChild<QProgressBar*>(QStringLiteral("IDC_PROGRESS"));
    QVERIFY(percent != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(percent->value() >= 1, 60000);

    QCOMPARE(kill(getpid(), SIGTERM), 0);
    QCOMPARE(kill(getpid(), SIGHUP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    QCOMPARE(finished[0][0].toInt(), static_cast<int>(IDCANCEL));
    // No outcome box for a program asked to end.
    QCOMPARE(boxes.boxes.size(), 1u);
    QVERIFY(radio.WaitForSessions(1, std::chrono::seconds(10)));
  }
  const QStringList logs = LogsIn(folder);
  QCOMPARE(logs.size(), 1);
  const QString text = ReadText(folder + "/" + logs[0]);
  QVERIFY2(text.contains(QStringLiteral("Outcome:        cancelled\n")), qPrintable(text));
  QVERIFY2(text.contains(QString::fromLatin1(kEndRequestedNote) + QStringLiteral("SIGTERM.")),
           qPrintable(text));
  QVERIFY2(!text.contains(QStringLiteral("SIGHUP")), qPrintable(text));
  const auto session = radio.Sessions().front();
  QVERIFY(session.bytesReceived > 0);
}

QTEST_MAIN(UpdateDlgTest)
#include "UpdateDlgTest.moc"
