#pragma once

namespace selkin {

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed. Called first
// thing in every program: started with one of them closed (a service, a cron
// job, `<&- >&-`), the program's own first descriptors would take its place,
// and a progress line meant for standard output would land in, say, the pipe
// that carries Ctrl-C to the update. False when one could not be filled; the
// program should then end, quietly, since it cannot be sure where it writes.
bool EnsureStandardDescriptors();

}  // namespace selkin
