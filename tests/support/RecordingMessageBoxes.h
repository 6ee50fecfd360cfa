#pragma once

#include <deque>
#include <functional>
#include <vector>

#include <QString>

#include "qtui/MessageBoxes.h"

namespace selkin::test {

// Records every box the window shows and answers it, OK unless told otherwise.
class RecordingMessageBoxes final : public MessageBoxes {
 public:
  struct Box {
    QString text;
    QString caption;
    unsigned type;
    QString ownerName;
    bool cancelEnabledWhileShown;  // the window's state while the box was up
  };

  int Show(QWidget* owner, const QString& text, const QString& caption, unsigned type) override;

  std::vector<Box> boxes;
  std::deque<int> answers;  // taken in order; IDOK once they run out
  // When set, runs while each box is up, as the box's own loop would let
  // the window's events in, and gives the answer in place of `answers`.
  std::function<int(const QString& text)> whileShown;
};

}  // namespace selkin::test
