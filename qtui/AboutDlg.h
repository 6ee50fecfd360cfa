#pragma once

#include <QDialog>

#include "dialog/DialogIds.h"

namespace selkin {

// The about box: the program's icon, name and version, and who made it.
class CAboutDlg final : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace selkin
