#pragma once

#include <string>
#include <string_view>

namespace selkin {

// Writes `text` to standard output and flushes it, as --help and --version
// do. False, with the system's reason in `why` where it gave one, when not
// all of it could be written (a full disk, a closed pipe): the program must
// then say so and end with a failure, so that `--help > file` on a full disk
// is not taken for a help page written.
bool WriteStandardOutput(std::string_view text, std::string& why);

}  // namespace selkin
