#pragma once

#include "updatelog/LocalClock.h"
#include "updatelog/LogDestination.h"
#include "updatelog/LogLocation.h"
#include "updatelog/UpdateRecord.h"

namespace selkin {

// What WriteUpdateLog takes from the system; tests replace it.
struct LogSystem {
  LogFolderSources folders = SystemLogFolderSources();
  LocalTimeOf localTime = ToLocalTime;
};

// Writes `record` to `destination`: the folder made as needed, the file
// created (in a folder never over a name that exists: a "-2"... suffix
// instead), written, flushed and closed, then the folder kept to its last 50
// logs. Fills in the system when the record has none. Does file I/O and may
// wait on a slow disk: UpdateLogWriter runs it on a thread of its own.
LogOutcome WriteUpdateLog(UpdateRecord record, const LogDestination& destination,
                          const LogSystem& system = {});

}  // namespace selkin
