#pragma once

#include <string>

#include "winui/Win32Ui.h"

namespace selkin::winui {

// The program's texts are UTF-8 (a path in one may be any user's); the
// system's wide calls take UTF-16.
std::wstring Widen(const char* utf8);
std::string Narrow(const wchar_t* wide);

// The system's own words for error `code`, without the closing full stop;
// "error N" where it has none.
std::string SystemErrorText(DWORD code);

}  // namespace selkin::winui
