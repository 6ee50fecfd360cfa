#include "serial/StandardDescriptors.h"

namespace selkin {

// A Windows process started without standard handles has none to be taken by
// a pipe of its own: the control handler, not a pipe, brings Ctrl-C.
bool EnsureStandardDescriptors() {
  return true;
}

}  // namespace selkin
