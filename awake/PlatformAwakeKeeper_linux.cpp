#include "awake/AwakeKeeper.h"
#include "awake/LogindAwakeKeeper_linux.h"

namespace selkin {

AwakeKeeper& PlatformAwakeKeeper() {
  // Never destroyed, so that a worker ending while the process exits still has it.
  static AwakeKeeper& keeper = *new LogindAwakeKeeper;
  return keeper;
}

}  // namespace selkin
