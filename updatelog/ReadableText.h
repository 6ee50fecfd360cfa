#pragma once

#include <string>
#include <string_view>

namespace selkin {

// `text` as a line of a log that must stay plain UTF-8 and one line: valid UTF-8
// is kept as it is (a port or a folder may well have a name in any script);
// control characters and bytes that are no valid UTF-8 become \xNN. A backslash
// stays single, so that Windows paths read as Windows paths.
std::string ReadableText(std::string_view text);

}  // namespace selkin
