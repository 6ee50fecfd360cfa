#pragma once

#include <string>
#include <vector>

#include "winui/Win32Ui.h"

namespace selkin::winui {

// A drop-down list (a combo box with CBS_DROPDOWNLIST, not sorted) filled from
// the dialog's data: its entries become `texts`, in that order, and entry
// `selected` is selected (-1: none). Selecting by program sends no
// CBN_SELCHANGE, so only a choice the user makes reaches the dialog's handler.
void SetComboBoxEntries(HWND combo, const std::vector<std::string>& texts, int selected);

// The index of the selected entry; -1 when none is.
int ComboBoxSelection(HWND combo);

}  // namespace selkin::winui
