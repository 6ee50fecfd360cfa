#pragma once

#include <chrono>

namespace selkin {

// Sleeps measured in byte times (87 us at 115200), for the transmit pacing.
// POSIX sleeps to the microsecond, asked to end a little early by what the
// last sleeps overran (SleepLead). Windows sleeps in whole milliseconds; there
// a sleep shorter than one would return at once or, rounded up, leave the line
// idle, so callers plan around LineSleepGranularity().

// Sleeps until `until`, or where sleeps are coarse, until at most one
// granularity before it (never past it). Never spins.
void LineSleepUntil(std::chrono::steady_clock::time_point until);

// How early a sleep may end: POSIX SleepLead::kMaxLead; Windows one millisecond.
std::chrono::nanoseconds LineSleepGranularity();

}  // namespace selkin
