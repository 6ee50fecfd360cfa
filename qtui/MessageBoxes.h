#pragma once

#include <QString>

#include "dialog/DialogIds.h"

class QWidget;

namespace selkin {

// Every message the window shows goes through one of these, so that tests can
// read the texts and icons and give the answers.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;

  // Shows `text` in a box titled `caption` over `owner` and returns once the user
  // has closed it: IDOK for OK, IDCANCEL for Cancel or a box closed otherwise;
  // with MB_YESNO, IDYES for Yes and IDNO for No or a box closed otherwise.
  virtual int Show(QWidget* owner, const QString& text, const QString& caption, unsigned type) = 0;
};

// Modal QMessageBox windows owned by `owner`.
class ModalMessageBoxes final : public MessageBoxes {
 public:
  int Show(QWidget* owner, const QString& text, const QString& caption, unsigned type) override;
};

}  // namespace selkin
