#include "qtui/AboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "dialog/DialogLayout.h"
#include "qtui/DialogBuilder.h"
#include "qtui/UiResources.h"
#include "version/SelkinVersion.h"
#include "words/AboutTexts.h"

namespace selkin {

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowIcon(AppIcon());
  const std::vector<QWidget*> controls = BuildDialog(*this, kAboutBoxLayout);

  if (auto* version = findChild<QLabel*>(QString::fromLatin1(kVersionTextName))) {
    version->setText(QString::fromLatin1(kAboutVersionLead) + QString::fromLatin1(SelkinVersion()));
  }
  if (auto* notice = findChild<QLabel*>(QString::fromLatin1(kMakersNoticeName))) {
    notice->setText(QString::fromStdString(MakersNotice()));
  }
  if (auto* ok = BuiltControl<QPushButton>(controls, kAboutBoxLayout, IDOK)) {
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  }
  // Modal to the main dialog only: the help window stays usable.
  setWindowModality(Qt::WindowModal);
}

}  // namespace selkin
