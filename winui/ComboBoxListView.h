#pragma once

#include <string>

#include "serial/PortListView.h"
#include "winui/Win32Ui.h"

namespace selkin::winui {

// Lets port discovery fill one of the dialog's drop-down lists (a combo box
// with CBS_DROPDOWNLIST, not sorted). Selecting by program sends no
// CBN_SELCHANGE, so only a choice the user makes reaches the dialog's handler.
class ComboBoxListView final : public PortListView {
 public:
  ComboBoxListView() = default;
  // The combo box; until then the list is empty and takes nothing.
  void Bind(HWND combo) { combo_ = combo; }

  int GetCount() const override;
  void AddString(const std::string& text) override;
  void DeleteFirst() override;
  void SelectFirst() override;
  std::string GetSelectedText(std::size_t limit) const override;

 private:
  HWND combo_ = nullptr;
};

}  // namespace selkin::winui
