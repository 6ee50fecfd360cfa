/*
 * Builds the whole about box in its constructor: a fixed-size, modal dialog with an icon, a
 * version line, a notice and an OK button. There is no layout, so each control is placed by hand
 * in dialog units, and the order of steps matters: the font is set first because the unit
 * conversion is measured from it.
 */
#include "ui/AboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "ui/DialogUnits.h"
#include "ui/MessageBoxes.h"
#include "ui/UiResources.h"
#include "ui/core/AboutTexts.h"
#include "ui/core/DialogTexts.h"
#include "version/SelkinVersion.h"

namespace selkin {

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("IDD_ABOUTBOX"));
  setWindowTitle(QString::fromLatin1(kAboutTitle));
  setWindowIcon(AppIcon());
  setFont(DialogFont(9));
  const DialogUnits du(font());

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("IDR_MAINFRAME"));
  icon->setPixmap(AppIcon().pixmap(32, 32));
  icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  icon->setGeometry(du.Rect(11, 17, 20, 20));

  auto* version = new QLabel(
      QString::fromLatin1(kAboutVersionLead) + QString::fromLatin1(SelkinVersion()), this);
  version->setObjectName(QStringLiteral("VersionText"));
  version->setTextFormat(Qt::PlainText);
  version->setGeometry(du.Rect(43, 11, 130, 8));

  auto* notice = new QLabel(QString::fromStdString(MakersNotice()), this);
  notice->setObjectName(QStringLiteral("MakersNotice"));
  notice->setTextFormat(Qt::PlainText);
  notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  notice->setGeometry(du.Rect(43, 25, 149, 17));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("IDOK"));
  ok->setProperty("controlId", IDOK);
  ok->setGeometry(du.Rect(208, 7, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  // With a base of 6 by 13 pixels, 265 by 55 units become (1590 + 2) / 4 = 398 by (715 + 4) / 8 =
  // 89 pixels.
  setFixedSize(du.Size(265, 55));
  setModal(true);
}

}  // namespace selkin
