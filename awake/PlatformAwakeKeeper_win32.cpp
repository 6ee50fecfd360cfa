#include "awake/AwakeKeeper.h"
#include "awake/ExecutionStateAwakeKeeper_win32.h"

namespace selkin {

AwakeKeeper& PlatformAwakeKeeper() {
  // Never destroyed, so that a worker ending while the process exits still has it.
  static AwakeKeeper& keeper = *new ExecutionStateAwakeKeeper;
  return keeper;
}

}  // namespace selkin
