#include "qtui/UpdateApp.h"

#include <QApplication>

#include "qtui/UiResources.h"
#include "serial/StandardDescriptors.h"

namespace selkin {

CUpdateApp::CUpdateApp(std::string guardName) : m_hMutex(std::move(guardName)) {}

bool CUpdateApp::InitInstance(int& argc, char** argv, const DialogRun& runDialog) {
  // Before any window system is touched, so that a second copy ends without a
  // trace. Unavailable means this copy runs without a guard.
  if (m_hMutex.Acquire() == InstanceGuard::State::HeldElsewhere) return false;

  QApplication application(argc, argv);
  QApplication::setWindowIcon(AppIcon());
  runDialog();
  return false;
}

int CUpdateApp::ExitInstance() {
  m_hMutex.Release();
  return 0;
}

int CUpdateApp::Run(int& argc, char** argv, const DialogRun& runDialog) {
  if (!EnsureStandardDescriptors()) return 1;
  InitInstance(argc, argv, runDialog);
  return ExitInstance();
}

}  // namespace selkin
