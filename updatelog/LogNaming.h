#pragma once

#include <string>
#include <string_view>

#include "updatelog/LocalClock.h"

namespace selkin {

// What a port's name becomes inside a log's file name: the last part of a
// device path ("/dev/ttyUSB0" gives "ttyUSB0", "\\.\COM17" gives "COM17"), with
// nothing but letters, digits, '.', '-' and '_' (anything else becomes '_') and
// at most 64 of them; "port" when nothing is left. It holds no separator, so
// whatever the user typed, the file stays in the log folder.
std::string SafePortName(std::string_view port);

// "2027-01-05_14-03-22.log", with "_COM5" before ".log" for a bench's port
// (`safePort` from SafePortName) and "-2", "-3", ... for the `attempt`-th name
// tried when the earlier ones were taken.
std::string LogFileName(const LocalTime& started, std::string_view safePort, int attempt = 1);

// Whether `name` is one LogFileName gives: only those are ever removed to keep
// the folder to its last logs.
bool IsUpdateLogName(std::string_view name);

}  // namespace selkin
