/*
 * Refills a combo box and reads its selection through window messages alone, keeping no state;
 * both functions accept a null handle.
 */
#include "winui/ComboBoxEntries.h"

namespace selkin::winui {

void SetComboBoxEntries(HWND combo, const std::vector<std::string>& texts, int selected) {
  if (combo == nullptr) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& text : texts) {
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // Sent after the entries exist: an index past the last one selects nothing.
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

int ComboBoxSelection(HWND combo) {
  if (combo == nullptr) return -1;
  const LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  return selected == CB_ERR ? -1 : static_cast<int>(selected);
}

}  // namespace selkin::winui
