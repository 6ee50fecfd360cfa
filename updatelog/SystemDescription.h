#pragma once

#include <string>
#include <string_view>

namespace selkin {

// The system the tool runs on, in one line for a log. Linux: the kernel as
// uname tells it and the distribution's PRETTY_NAME from os-release. Windows:
// the version RtlGetVersion tells (GetVersionEx where it is missing), and
// Wine's version when the program runs under Wine. Reads files on Linux: call
// it off the update's worker.
std::string DescribeSystem();

// PRETTY_NAME of an os-release text, its quotes and escapes undone; empty when
// it has none.
std::string OsReleasePrettyName(std::string_view osRelease);

}  // namespace selkin
