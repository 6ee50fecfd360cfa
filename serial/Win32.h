#pragma once

// <windows.h> for the Windows sources only; no shared header includes this.
// Its macros would rename or clash with names the program uses everywhere:
// INVALID_HANDLE_VALUE (selkin's own constant), the BAUD_* rate flags, and
// PostMessage, which it turns into PostMessageA.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef INVALID_HANDLE_VALUE
#undef PostMessage
#undef BAUD_2400
#undef BAUD_4800
#undef BAUD_9600
#undef BAUD_19200
#undef BAUD_38400
#undef BAUD_57600
#undef BAUD_115200

namespace selkin::win32 {

// windows.h's INVALID_HANDLE_VALUE, under a name that cannot meet selkin's.
inline HANDLE InvalidHandle() {
  return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

}  // namespace selkin::win32
