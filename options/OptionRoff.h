#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "options/Option.h"
#include "options/OptionUsage.h"

namespace selkin::options {

// The parts of a manual page that come from a program's own tables, in roff
// with the man macros, so that the page and --help cannot tell them apart.

// Plain text for a roff line: backslashes and minus signs escaped, a line that
// would start a request guarded, and every option's spelling (--name) in bold.
// Line breaks become spaces.
std::string RoffText(std::string_view text);

// The SYNOPSIS: each form a line, options in bold, values in italics.
std::string RoffSynopsis(std::string_view program, const std::vector<UsageForm>& forms);

// The OPTIONS: for each option that --help lists, in the table's order, a
// tagged paragraph with its spellings and value, then its help text as a
// sentence and the manual's own sentences.
std::string RoffOptions(const std::vector<Option>& table);

// Tagged paragraphs of terms in bold and their texts (exit statuses).
std::string RoffTerms(const std::vector<std::pair<std::string, std::string>>& rows);

}  // namespace selkin::options
