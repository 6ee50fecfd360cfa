#pragma once

#include <string>

#include "updatelog/LocalClock.h"
#include "updatelog/UpdateRecord.h"

namespace selkin {

// The log of one update as plain UTF-8 text for a person to read and send on:
// the tool and image, the system, the port and its adapter, the rates, each
// phase, the outcome in the window's words with where it failed and its code,
// and after a failure the trace's last lines. Every text from outside (names,
// paths, trace lines) is made a readable single line first.
std::string FormatUpdateLog(const UpdateRecord& record, const LocalTimeOf& localTime = ToLocalTime);

}  // namespace selkin
