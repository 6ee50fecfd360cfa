#include "qtui/MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace selkin {

namespace {

QMessageBox::Icon IconOf(unsigned type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

int ModalMessageBoxes::Show(QWidget* owner, const QString& text, const QString& caption,
                            unsigned type) {
  QMessageBox box(IconOf(type), caption, text, QMessageBox::NoButton, owner);
  // It blocks its owner, not the help window, which no window owns.
  box.setWindowModality(Qt::WindowModal);
  // The texts are plain and their blanks and line breaks matter.
  box.setTextFormat(Qt::PlainText);
  if ((type & MB_TYPEMASK) == MB_YESNO) {
    QPushButton* yes = box.addButton(QMessageBox::Yes);
    QPushButton* no = box.addButton(QMessageBox::No);
    box.setEscapeButton(no);
    box.setDefaultButton((type & MB_DEFBUTTON2) != 0 ? no : yes);
    box.exec();
    return box.clickedButton() == yes ? IDYES : IDNO;
  }
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  if ((type & MB_TYPEMASK) == MB_OKCANCEL) {
    box.addButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
  } else {
    box.setEscapeButton(ok);
  }
  box.setDefaultButton(ok);
  box.exec();
  return box.clickedButton() == ok ? IDOK : IDCANCEL;
}

}  // namespace selkin
