#pragma once

#include <chrono>
#include <string>

namespace selkin {

// A new run's id: a random UUID (version 4), e.g.
// "1b4e28ba-2fa1-4d2e-883f-0016d3cca427", so that the records of many runs
// (a bench's log, a fleet's) can be told apart and joined.
std::string NewRunId();

// `when` in ISO 8601, UTC, to the millisecond: "2024-05-01T09:41:07.250Z".
std::string IsoUtcTime(std::chrono::system_clock::time_point when);

}  // namespace selkin
