#pragma once

#include <functional>
#include <string>

#include "guard/InstanceGuard.h"

namespace selkin {

// Starts and ends the program: one copy at a time, then the main dialog, whose
// life is the program's working life.
class CUpdateApp {
 public:
  // Builds the main dialog, runs it modally and destroys it. Called with the Qt
  // application in place, only in the copy that holds the guard.
  using DialogRun = std::function<void()>;

  explicit CUpdateApp(std::string guardName = kInstanceGuardName);

  // Takes the guard; when another copy holds it, gives up at once and silently.
  // Otherwise creates the Qt application (which reads only Qt's own options) and
  // runs the dialog. Always false: there is no message loop of the
  // application's own to enter afterwards.
  bool InitInstance(int& argc, char** argv, const DialogRun& runDialog);

  // Releases the guard when this copy holds it. Returns the exit status, 0.
  int ExitInstance();

  // InitInstance, then ExitInstance; the program's exit status. First fills any
  // closed standard descriptor; 1, with nothing run, when that cannot be done.
  int Run(int& argc, char** argv, const DialogRun& runDialog);

 private:
  InstanceGuard m_hMutex;
};

}  // namespace selkin
