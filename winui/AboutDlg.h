#pragma once

#include "winui/Win32Ui.h"

namespace selkin::winui {

// The about box, from dialog template IDD_ABOUTBOX: the program's icon, name
// and version, and who made it. OK and Enter end it, as do Escape and its
// close button.
class CAboutDlg {
 public:
  explicit CAboutDlg(HINSTANCE instance) : m_hInstance(instance) {}

  // Modal over `owner`; returns IDOK or IDCANCEL (-1 when it could not be shown).
  INT_PTR DoModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE m_hInstance;
};

}  // namespace selkin::winui
