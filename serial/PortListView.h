#pragma once

#include <cstddef>
#include <string>

namespace selkin {

// The few list operations discovery needs: the window binds them to its combo
// boxes, tests and the command line to a plain list. Lists are never sorted.
class PortListView {
 public:
  virtual ~PortListView() = default;
  virtual int GetCount() const = 0;
  virtual void AddString(const std::string& text) = 0;  // appends
  virtual void DeleteFirst() = 0;
  // Selects entry 0 (nothing when empty) without raising a selection-change event.
  virtual void SelectFirst() = 0;
  // The selected entry's text cut to limit - 1 characters; "" when none is selected.
  virtual std::string GetSelectedText(std::size_t limit) const = 0;
};

}  // namespace selkin
