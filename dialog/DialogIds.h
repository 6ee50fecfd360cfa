#pragma once

namespace selkin {

// The numbers both windows share with the dialog's logic: the resources and
// control ids of the dialogs' templates, the answers and flags of message
// boxes, and the commands of the window menu. The Windows window's resource
// script reads the IDD_, IDR_, IDC_ and IDM_ numbers from here.

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_UPDATE_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDC_PORT_LIST = 1001;
inline constexpr int IDC_RATE_LIST = 1002;
inline constexpr int IDC_BTN_UPDATE = 1004;
inline constexpr int IDC_BTN_CANCEL = 1005;
inline constexpr int IDC_BTN_HELP = 1006;
inline constexpr int IDC_PROGRESS = 1008;
inline constexpr int IDC_PHASE_TEXT = 1010;
inline constexpr int IDC_PERCENT_TEXT = 1011;
inline constexpr int IDC_STATIC = -1;

// Answers of a box; IDOK is also the Exit button's id and a dialog result.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Buttons (low nibble) and icon (next nibble) of a box.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_TYPEMASK = 0x0F;
inline constexpr unsigned MB_ICONMASK = 0xF0;
// With MB_YESNO: No is the default button, taken by Enter.
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;

// Commands of the window menu. The about item's id and the log item's have
// their low four bits clear and lie below the system's own commands, so a
// masked test finds them.
inline constexpr unsigned SC_SIZE = 0xF000;
inline constexpr unsigned SC_MOVE = 0xF010;
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_MAXIMIZE = 0xF030;
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_RESTORE = 0xF120;
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;
inline constexpr unsigned IDM_SHOWLOGS = 0x0020;

}  // namespace selkin
