#pragma once

#include <string>
#include <string_view>

namespace selkin {

// `text` as it may be shown on a terminal: every byte outside printable ASCII
// becomes \xNN, and a backslash \\. Names the user gave (a port path, an
// unknown option) are shown this way, so that control characters in them can
// neither move the cursor nor hide the rest of a message.
std::string PrintableText(std::string_view text);

}  // namespace selkin
