#pragma once

#include <functional>
#include <string>

#include "guard/InstanceGuard.h"

namespace selkin::winui {

// Starts and ends the Windows program: one copy at a time (the named mutex),
// then the main dialog, whose life is the program's working life.
class CUpdateApp {
 public:
  // Builds the main dialog, runs it modally and destroys it; only in the copy
  // that holds the guard.
  using DialogRun = std::function<void()>;

  explicit CUpdateApp(std::string guardName = kInstanceGuardName);

  // Takes the guard; when another copy holds it, gives up at once and
  // silently, with no window made. Otherwise readies the common controls and
  // runs the dialog. Always false: there is no message loop of the
  // application's own to enter afterwards.
  bool InitInstance(const DialogRun& runDialog);
  // Releases the guard when this copy holds it. Returns the exit status, 0.
  int ExitInstance();
  // InitInstance, then ExitInstance; the program's exit status.
  int Run(const DialogRun& runDialog);

 private:
  InstanceGuard m_hMutex;
};

}  // namespace selkin::winui
