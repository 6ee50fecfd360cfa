#pragma once

#include "winui/Win32Ui.h"

namespace selkin::winui {

// Puts `window` in the middle of `owner`, or of the work area of the screen it
// is on when it has no owner, kept inside that work area. A dialog template
// places its window at the owner's corner (or the screen's) otherwise.
void CenterWindow(HWND window, HWND owner);

}  // namespace selkin::winui
