#include "qtui/HelpViewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "qtui/UiResources.h"

namespace selkin {

namespace {

// The one help window of the process, as the help viewer the window was
// written for keeps one per document.
QPointer<HelpWindow>& OpenHelpWindow() {
  static QPointer<HelpWindow> window;
  return window;
}

}  // namespace

HelpWindow::HelpWindow() : QMainWindow(nullptr), browser_(new QTextBrowser) {
  setObjectName(QStringLiteral("HelpWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Selkin Update Help"));
  setWindowIcon(AppIcon());

  browser_->setObjectName(QStringLiteral("HelpBrowser"));
  browser_->setOpenLinks(true);
  browser_->setOpenExternalLinks(false);

  auto* page = new QWidget;
  auto* back = new QPushButton(QStringLiteral("&Back"), page);
  auto* contents = new QPushButton(QStringLiteral("C&ontents"), page);
  auto* close = new QPushButton(QStringLiteral("&Close"), page);
  back->setEnabled(false);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(contents, &QPushButton::clicked, this, &HelpWindow::ShowStartPage);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  // Esc closes it, wherever its focus is, as it closes a dialog.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back);
  buttons->addWidget(contents);
  buttons->addStretch(1);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(page);
  layout->addLayout(buttons);
  layout->addWidget(browser_, 1);
  setCentralWidget(page);

  // The page takes the keys first: Tab goes from link to link, the arrows scroll.
  browser_->setFocus();
  resize(640, 600);
  ShowStartPage();
}

void HelpWindow::ShowStartPage() {
  browser_->setSource(QUrl(QString::fromLatin1(kHelpStartPage)));
}

QUrl HelpWindow::Source() const {
  return browser_->source();
}

void HelpWindow::ReturnFocusTo(QWidget* window) {
  returnTo_ = window != this ? window : nullptr;
}

void HelpWindow::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  // Left to itself, the window manager may give the focus to no window, or
  // to another program's.
  if (event->isAccepted() && returnTo_ != nullptr && returnTo_->isVisible()) {
    returnTo_->activateWindow();
  }
}

HelpWindow* DisplayHelpTopic() {
  QPointer<HelpWindow>& window = OpenHelpWindow();
  QWidget* asking = QApplication::activeWindow();
  if (window.isNull()) {
    window = new HelpWindow;
  } else {
    window->ShowStartPage();
  }
  window->ReturnFocusTo(asking);
  window->show();
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
  return window;
}

void CloseAllHelpWindows() {
  QPointer<HelpWindow>& window = OpenHelpWindow();
  if (window.isNull()) return;
  // Closing deletes it (WA_DeleteOnClose), later, from the event loop; delete
  // it now so that no help window outlives the caller's window.
  HelpWindow* doomed = window;
  window = nullptr;
  doomed->ReturnFocusTo(nullptr);
  doomed->close();
  delete doomed;
}

}  // namespace selkin
