#pragma once

// <windows.h> with the common controls and the HTML Help declarations, for the
// window's sources only. The dialog's logic names its numbers the way the
// platform does (IDOK, MB_ICONERROR, SC_CLOSE, WM_APP); the platform's macros of
// those names are dropped here, so that every use means the shared constant,
// whatever the order of includes. WindowsNumbers.cpp checks that both agree.
#include "serial/Win32.h"

#include <commctrl.h>

#undef IDOK
#undef IDCANCEL
#undef IDYES
#undef IDNO
#undef MB_OK
#undef MB_OKCANCEL
#undef MB_YESNO
#undef MB_ICONERROR
#undef MB_ICONWARNING
#undef MB_ICONINFORMATION
#undef MB_TYPEMASK
#undef MB_ICONMASK
#undef MB_DEFBUTTON2
#undef SC_SIZE
#undef SC_MOVE
#undef SC_MINIMIZE
#undef SC_MAXIMIZE
#undef SC_CLOSE
#undef SC_RESTORE
#undef WM_APP

#include "dialog/DialogIds.h"
#include "engine/UpdateNotify.h"
