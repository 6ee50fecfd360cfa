/*
 * On POSIX, users name ports by their device path.
 */
#include "cli/options/CliOptions.h"

namespace selkin {

PortSyntax NativePortSyntax() {
  return PortSyntax::kPosix;
}

}  // namespace selkin
