#pragma once

#include <string>
#include <vector>

#include "serial/PortListView.h"

namespace selkin {

// A PortListView over a plain list of texts, for the command line and tests.
// Behaves as the window's drop-down lists do: entries keep the order they were
// added in, and removing entries moves the selection with them.
class PlainPortList final : public PortListView {
 public:
  int GetCount() const override;
  void AddString(const std::string& text) override;
  void DeleteFirst() override;
  void SelectFirst() override;
  std::string GetSelectedText(std::size_t limit) const override;

  const std::vector<std::string>& entries() const { return entries_; }
  // -1 when nothing is selected.
  int selectedIndex() const { return selected_; }
  // Selects entry `index`, or nothing when it is out of range; like a user's
  // pick, but it notifies nobody.
  void Select(int index);

 private:
  std::vector<std::string> entries_;
  int selected_ = -1;
};

}  // namespace selkin
