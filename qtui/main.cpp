// selkin-update: the window. It reads no command line of its own; Qt's own
// options (-platform and the like) still apply.
#include "qtui/UpdateApp.h"
#include "qtui/UpdateDlg.h"

int main(int argc, char* argv[]) {
  selkin::CUpdateApp app(selkin::kInstanceGuardName);
  return app.Run(argc, argv, [] {
    selkin::CUpdateDlg dialog;
    dialog.DoModal();
  });
}
