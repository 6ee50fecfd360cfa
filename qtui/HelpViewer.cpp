#include "qtui/HelpViewer.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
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

HelpWindow::HelpWindow() : QWidget(nullptr), browser_(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("HelpWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Selkin Update Help"));
  setWindowIcon(AppIcon());

  browser_->setObjectName(QStringLiteral("HelpBrowser"));
  browser_->setOpenLinks(true);
  browser_->setOpenExternalLinks(false);

  auto* back = new QPushButton(QStringLiteral("&Back"), this);
  auto* contents = new QPushButton(QStringLiteral("C&ontents"), this);
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  back->setEnabled(false);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(contents, &QPushButton::clicked, this, &HelpWindow::ShowStartPage);
  connect(close, &QPushButton::clicked, this, &QWidget::close);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back);
  buttons->addWidget(contents);
  buttons->addStretch(1);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_, 1);

  resize(640, 600);
  ShowStartPage();
}

void HelpWindow::ShowStartPage() {
  browser_->setSource(QUrl(QString::fromLatin1(kHelpStartPage)));
}

QUrl HelpWindow::Source() const {
  return browser_->source();
}

HelpWindow* DisplayHelpTopic() {
  QPointer<HelpWindow>& window = OpenHelpWindow();
  if (window.isNull()) {
    window = new HelpWindow;
  } else {
    window->ShowStartPage();
  }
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
  doomed->close();
  delete doomed;
}

}  // namespace selkin
