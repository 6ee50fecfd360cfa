#pragma once

#include <string>
#include <string_view>

namespace selkin {

// The characters a terminal is trusted to show as they are, besides
// printable ASCII.
enum class ShownCharset {
  kAscii,  // nothing else: every other byte is escaped
  kUtf8,   // every character of well-formed UTF-8 that is no control
};

// `text` as it may be shown on a terminal: a control character (C0, DEL, and
// in UTF-8 the C1 ones and the invisible marks that reorder text) and every byte the charset does
// not take becomes \xNN (each byte of a character), and a backslash \\, so that an escape in the
// name itself cannot pass for one. Names the user gave (a port path, an unknown option) are shown
// this way, so that control characters in them can neither move the cursor nor hide the rest of a
// message.
std::string PrintableText(std::string_view text, ShownCharset charset);

// In the charset the program shows its text in: ASCII until it is set.
std::string PrintableText(std::string_view text);

// Set once as the program starts, from the locale's character set, before
// any thread that shows text runs.
void SetShownCharset(ShownCharset charset);

}  // namespace selkin
