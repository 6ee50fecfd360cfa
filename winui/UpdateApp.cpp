#include "winui/UpdateApp.h"

#include "winui/Win32Ui.h"

namespace selkin::winui {

CUpdateApp::CUpdateApp(std::string guardName) : m_hMutex(std::move(guardName)) {}

bool CUpdateApp::InitInstance(const DialogRun& runDialog) {
  // Before any window is made, so that a second copy ends without a trace.
  // Unavailable means this copy runs without a guard.
  if (m_hMutex.Acquire() == InstanceGuard::State::HeldElsewhere) return false;

  // The progress bar's class, and the version 6 look the manifest asks for.
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&controls);

  runDialog();
  return false;
}

int CUpdateApp::ExitInstance() {
  m_hMutex.Release();
  return 0;
}

int CUpdateApp::Run(const DialogRun& runDialog) {
  InitInstance(runDialog);
  return ExitInstance();
}

}  // namespace selkin::winui
