/*
 * Makes device paths the default port syntax for parsing and help.
 */
#include "cli/CliOptions.h"

namespace selkin {

PortSyntax NativePortSyntax() {
  return PortSyntax::kPosix;
}

}  // namespace selkin
