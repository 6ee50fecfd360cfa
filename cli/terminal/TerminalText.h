#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace selkin {

// Text measured and cut as a terminal shows it: in columns, not bytes. A
// UTF-8 character takes one column (a wide East Asian one two, a combining
// mark none), a byte that is no UTF-8 one (the terminal shows a replacement
// for it). Names the user gave have been through PrintableText: its escapes
// (\xNN, \\) are never cut in two, nor is a character.

std::size_t TerminalColumns(std::string_view text);

// The length of the well-formed UTF-8 sequence at `at` (no overlong form, no
// surrogate, nothing past U+10FFFF), with its character in `c`; 0 when the
// byte there starts none.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at, char32_t& c);

// `text` in the pieces that are never cut: characters, escapes, stray bytes.
std::vector<std::string_view> TerminalUnits(std::string_view text);

// `text` cut at its end to at most `columns`, `ellipsis` where it was cut.
std::string ClipToColumns(std::string_view text, std::size_t columns, std::string_view ellipsis);

// `text` shortened in its middle to at most `columns`: its first columns and
// at most `tail` of its last ones around `ellipsis`. Unchanged when it fits.
std::string ShortenInMiddle(std::string_view text, std::size_t columns, std::size_t tail,
                            std::string_view ellipsis);

// `text` with blanks after it up to `columns`.
std::string PadToColumns(std::string text, std::size_t columns);

}  // namespace selkin
