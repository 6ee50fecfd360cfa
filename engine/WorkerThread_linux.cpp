#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "engine/WorkerThread.h"

namespace selkin {

void PrepareWorkerThread() {
  // On Linux the nice value belongs to the thread named by its id.
  const id_t self = static_cast<id_t>(gettid());
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, self);
  if (errno == 0) (void)setpriority(PRIO_PROCESS, self, current + 1);
  // Linux lets a thread's timers run late by its timer slack, 50 us by
  // default, which would add most of a byte time to each sleep.
  (void)prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void FinishWorkerThread() {
  // Both settings belong to the thread and end with it.
}

}  // namespace selkin
