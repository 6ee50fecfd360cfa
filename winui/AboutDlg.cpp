/*
 * Runs a modal dialog from a template and writes its two texts during WM_INITDIALOG, before it is
 * shown. The dialog procedure gets no object, since the texts come from fixed sources, and the id
 * that ends the dialog becomes DoModal's result.
 */
#include "winui/AboutDlg.h"

#include <string>

#include "version/SelkinVersion.h"
#include "winui/WindowPlacement.h"
#include "words/AboutTexts.h"
#include "words/DialogTexts.h"

namespace selkin::winui {

namespace {

// The template's two texts have no ids of their own: they are its second and
// third controls, after the icon.
void FillTexts(HWND dialog) {
  const std::string version = std::string(kAboutVersionLead) + SelkinVersion();
  const std::string notice = MakersNotice();
  // The array holds only pointers into the two strings, so both must stay alive until the loop
  // ends.
  const char* texts[] = {version.c_str(), notice.c_str()};
  HWND control = GetWindow(dialog, GW_CHILD);
  // GW_CHILD gives the icon, the first control; one step on is the first text.
  if (control != nullptr) control = GetWindow(control, GW_HWNDNEXT);
  for (const char* text : texts) {
    if (control == nullptr) return;
    SetWindowTextA(control, text);
    control = GetWindow(control, GW_HWNDNEXT);
  }
}

}  // namespace

INT_PTR CAboutDlg::DoModal(HWND owner) {
  return DialogBoxParamA(m_hInstance, MAKEINTRESOURCEA(IDD_ABOUTBOX), owner, DialogProc, 0);
}

INT_PTR CALLBACK CAboutDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      FillTexts(dialog);
      CenterWindow(dialog, GetWindow(dialog, GW_OWNER));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace selkin::winui
