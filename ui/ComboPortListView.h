#pragma once

#include <functional>
#include <string>

#include <QString>

#include "serial/PortListView.h"

class QComboBox;

namespace selkin {

// Lets port discovery fill one of the window's drop-down lists. Nothing done
// here raises the list's change signals, so only a choice the user makes reaches
// the window's selection handler.
class ComboPortListView final : public PortListView {
 public:
  // Gives an entry's tooltip from its text; none when empty.
  using TooltipFor = std::function<QString(const std::string& text)>;

  explicit ComboPortListView(QComboBox& combo, TooltipFor tooltipFor = {});

  int GetCount() const override;
  void AddString(const std::string& text) override;
  void DeleteFirst() override;
  void SelectFirst() override;
  std::string GetSelectedText(std::size_t limit) const override;

 private:
  QComboBox& combo_;
  TooltipFor tooltipFor_;
};

}  // namespace selkin
