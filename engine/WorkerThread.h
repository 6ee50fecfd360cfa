#pragma once

namespace selkin {

// What the update's worker thread asks of the platform for its own life;
// defined in the platform's source. Where the platform refuses, the update
// runs as it is.

// Called first on the worker thread: it runs below the owner's priority, so
// that a window stays responsive while an update runs, and its sleeps, which
// are measured in byte times (87 us at 115200), end as close to their time as
// the platform allows.
void PrepareWorkerThread();

// Called last on the worker thread: undoes what PrepareWorkerThread did to the
// process as a whole.
void FinishWorkerThread();

}  // namespace selkin
