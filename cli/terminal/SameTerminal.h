#pragma once

namespace selkin {

// True when both descriptors are terminals and the same one, as standard output
// and standard error are when neither is redirected.
bool OnSameTerminal(int fd, int otherFd);

}  // namespace selkin
