#pragma once

#include <string>

namespace selkin::winui {

// The help file's name; it is opened only from the program's own folder.
inline constexpr const char* kHelpFileName = "Selkin_e.chm";

// What the window says when the help cannot be shown; the first is followed by
// the full name of the file it looked for.
inline constexpr const char* kHelpFileMissingText =
    "The help file could not be found. It belongs in the program's folder:\n";
inline constexpr const char* kHelpViewerMissingText =
    "The help cannot be shown: the HTML Help viewer of Windows (hhctrl.ocx) is not available.";

// The help file beside the program at `programPath` (a full path as
// GetModuleFileName gives it); "" when the path has no folder.
std::string HelpFileBeside(const std::string& programPath);

// The help file beside this program; "" when the program's path is unknown.
// Never the current folder: a help file can carry script, and one planted
// where the user happens to start the program must not be opened.
std::string ProgramHelpFile();

}  // namespace selkin::winui
