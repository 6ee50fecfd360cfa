#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace selkin::test {

// Reads every C++ file under `root`'s top-level folders (tests/, bench/, build
// folders and hidden ones aside) and returns one line per #include that its
// folder may not use, as "path:line: includes X, which FOLDER may not use".
// A folder without a rule is reported too, so that a new layer gets one.
std::vector<std::string> LayeringViolations(const std::filesystem::path& root);

}  // namespace selkin::test
