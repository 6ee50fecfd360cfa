#include "ui/ComboPortListView.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace selkin {

ComboPortListView::ComboPortListView(QComboBox& combo, TooltipFor tooltipFor)
    : combo_(combo), tooltipFor_(std::move(tooltipFor)) {}

int ComboPortListView::GetCount() const {
  return combo_.count();
}

void ComboPortListView::AddString(const std::string& text) {
  const QSignalBlocker quiet(&combo_);
  const int wasSelected = combo_.currentIndex();
  combo_.addItem(QString::fromStdString(text));
  // A combo box selects the first entry added to an empty list by itself; the
  // list keeps no selection until discovery makes one.
  if (wasSelected == -1) combo_.setCurrentIndex(-1);
  if (tooltipFor_) {
    const QString tip = tooltipFor_(text);
    if (!tip.isEmpty()) combo_.setItemData(combo_.count() - 1, tip, Qt::ToolTipRole);
  }
}

void ComboPortListView::DeleteFirst() {
  const QSignalBlocker quiet(&combo_);
  if (combo_.count() > 0) combo_.removeItem(0);
}

void ComboPortListView::SelectFirst() {
  const QSignalBlocker quiet(&combo_);
  if (combo_.count() > 0) combo_.setCurrentIndex(0);
}

std::string ComboPortListView::GetSelectedText(std::size_t limit) const {
  if (limit == 0 || combo_.currentIndex() < 0) return {};
  std::string text = combo_.currentText().toStdString();
  if (text.size() > limit - 1) text.resize(limit - 1);
  return text;
}

}  // namespace selkin
