/*
 * Holds the texts in a vector and the selection as an index into it, which each change leaves in
 * range or at -1.
 */
#include "serial/PlainPortList.h"

namespace selkin {

int PlainPortList::GetCount() const {
  return static_cast<int>(entries_.size());
}

void PlainPortList::AddString(const std::string& text) {
  entries_.push_back(text);
}

void PlainPortList::DeleteFirst() {
  if (entries_.empty()) return;
  entries_.erase(entries_.begin());
  // The selected entry itself going away leaves nothing selected.
  if (selected_ >= 0) --selected_;
}

void PlainPortList::SelectFirst() {
  selected_ = entries_.empty() ? -1 : 0;
}

std::string PlainPortList::GetSelectedText(std::size_t limit) const {
  // Without the zero test, limit - 1 would wrap round and return the whole text.
  if (selected_ < 0 || limit == 0) return {};
  return entries_[static_cast<std::size_t>(selected_)].substr(0, limit - 1);
}

void PlainPortList::Select(int index) {
  selected_ = (index >= 0 && index < GetCount()) ? index : -1;
}

}  // namespace selkin
