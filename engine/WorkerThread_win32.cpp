#include "engine/WorkerThread.h"
#include "serial/Win32.h"
// After windows.h:
#include <timeapi.h>

namespace selkin {

namespace {

// The system timer's period the worker asked for, in ms; 0 when none.
thread_local UINT g_timerPeriod = 0;

}  // namespace

void PrepareWorkerThread() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  // Sleeps and waits otherwise end on the system timer's tick, up to 15.6 ms
  // late: the boot program's 618 pauses of 10 ms alone would grow by seconds.
  if (timeBeginPeriod(1) == TIMERR_NOERROR) g_timerPeriod = 1;
}

void FinishWorkerThread() {
  if (g_timerPeriod != 0) timeEndPeriod(g_timerPeriod);
  g_timerPeriod = 0;
}

}  // namespace selkin
