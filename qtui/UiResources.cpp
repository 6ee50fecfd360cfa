#include "qtui/UiResources.h"

#include <QSize>
#include <QString>

// Q_INIT_RESOURCE must be used outside any namespace.
static void RegisterSelkinUiResources() {
  Q_INIT_RESOURCE(selkin_ui);
}

namespace selkin {

void InitUiResources() {
  static const bool registered = [] {
    RegisterSelkinUiResources();
    return true;
  }();
  (void)registered;
}

QIcon AppIcon() {
  InitUiResources();
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128}) {
    icon.addFile(QStringLiteral(":/icons/selkin-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace selkin
