/*
 * Turns list calls into messages to one bound combo box, with a missing box or an error read as an
 * empty list or text.
 */
#include "winui/ComboBoxListView.h"

#include <vector>

namespace selkin::winui {

int ComboBoxListView::GetCount() const {
  if (combo_ == nullptr) return 0;
  const LRESULT count = SendMessageA(combo_, CB_GETCOUNT, 0, 0);
  // CB_ERR is negative, so a failed count becomes 0.
  return count < 0 ? 0 : static_cast<int>(count);
}

void ComboBoxListView::AddString(const std::string& text) {
  if (combo_ != nullptr)
    SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void ComboBoxListView::DeleteFirst() {
  if (combo_ != nullptr) SendMessageA(combo_, CB_DELETESTRING, 0, 0);
}

void ComboBoxListView::SelectFirst() {
  if (combo_ != nullptr) SendMessageA(combo_, CB_SETCURSEL, 0, 0);
}

std::string ComboBoxListView::GetSelectedText(std::size_t limit) const {
  if (combo_ == nullptr || limit == 0) return {};
  const LRESULT selected = SendMessageA(combo_, CB_GETCURSEL, 0, 0);
  if (selected == CB_ERR) return {};
  // A drop-down list's window text is its selected entry's.
  std::vector<char> text(limit, '\0');
  // The limit includes the closing null, so a limit of 5 cuts COM12 to COM1.
  const int length = GetWindowTextA(combo_, text.data(), static_cast<int>(limit));
  return std::string(text.data(), length < 0 ? 0 : static_cast<std::size_t>(length));
}

}  // namespace selkin::winui
