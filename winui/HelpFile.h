#pragma once

#include <string>

namespace selkin::winui {

// The help file's name; it is opened only from the program's own folder.
inline constexpr const char* kHelpFileName = "Selkin_e.chm";

// The help file beside the program at `programPath` (a full path as
// GetModuleFileName gives it); "" when the path has no folder.
std::string HelpFileBeside(const std::string& programPath);

// The help file beside this program; "" when the program's path is unknown.
// Never the current folder: a help file can carry script, and one planted
// where the user happens to start the program must not be opened.
std::string ProgramHelpFile();

}  // namespace selkin::winui
