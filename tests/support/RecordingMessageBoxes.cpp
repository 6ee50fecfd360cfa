#include "RecordingMessageBoxes.h"

#include <QPushButton>
#include <QWidget>

namespace selkin::test {

int RecordingMessageBoxes::Show(QWidget* owner, const QString& text, const QString& caption,
                                unsigned type) {
  auto* cancel =
      owner != nullptr ? owner->findChild<QPushButton*>(QStringLiteral("IDC_BTN_CANCEL")) : nullptr;
  boxes.push_back({text, caption, type, owner != nullptr ? owner->objectName() : QString(),
                   cancel != nullptr && cancel->isEnabled()});
  if (whileShown) return whileShown(text);
  if (answers.empty()) return IDOK;
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace selkin::test
