#pragma once

#include <string>

namespace selkin {

// The about box's second line: who made the program, and which data this copy
// carries (the maker's or stand-in), so that a stand-in build says so.
std::string MakersNotice();

}  // namespace selkin
