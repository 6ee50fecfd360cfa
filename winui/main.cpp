// selkin-update.exe: the window. It reads no command line. Started without
// standard handles, as every Windows program with a window is, it writes to none.
#include "winui/UpdateApp.h"
#include "winui/UpdateDlg.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  selkin::winui::CUpdateApp app;
  return app.Run([instance] {
    selkin::winui::CUpdateDlg dialog(instance);
    dialog.DoModal();
  });
}
