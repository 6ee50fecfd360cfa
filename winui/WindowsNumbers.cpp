// The numbers the dialog's logic shares with the window must be the platform's
// own: a box's answers and flags, the window menu's commands, WM_APP, and the
// window styles of the dialogs' layouts. Checked when the window is built,
// before Win32Ui.h drops the platform's macros.
#include <cstdint>

#include "dialog/DialogIds.h"
#include "dialog/DialogLayout.h"
#include "engine/UpdateNotify.h"

namespace {

struct Shared {
  int idOk = selkin::IDOK;
  int idCancel = selkin::IDCANCEL;
  int idYes = selkin::IDYES;
  int idNo = selkin::IDNO;
  unsigned mbOk = selkin::MB_OK;
  unsigned mbOkCancel = selkin::MB_OKCANCEL;
  unsigned mbYesNo = selkin::MB_YESNO;
  unsigned mbIconError = selkin::MB_ICONERROR;
  unsigned mbIconWarning = selkin::MB_ICONWARNING;
  unsigned mbIconInformation = selkin::MB_ICONINFORMATION;
  unsigned mbTypeMask = selkin::MB_TYPEMASK;
  unsigned mbIconMask = selkin::MB_ICONMASK;
  unsigned mbDefButton2 = selkin::MB_DEFBUTTON2;
  unsigned scSize = selkin::SC_SIZE;
  unsigned scMove = selkin::SC_MOVE;
  unsigned scMinimize = selkin::SC_MINIMIZE;
  unsigned scMaximize = selkin::SC_MAXIMIZE;
  unsigned scClose = selkin::SC_CLOSE;
  unsigned scRestore = selkin::SC_RESTORE;
  unsigned wmApp = selkin::WM_APP;
  std::uint32_t popup = selkin::kStylePopup;
  std::uint32_t visible = selkin::kStyleVisible;
  std::uint32_t caption = selkin::kStyleCaption;
  std::uint32_t sysMenu = selkin::kStyleSysMenu;
  std::uint32_t minimizeBox = selkin::kStyleMinimizeBox;
  std::uint32_t modalFrame = selkin::kStyleModalFrame;
  std::uint32_t setFont = selkin::kStyleSetFont;
  std::uint32_t appWindow = selkin::kExStyleAppWindow;
  std::uint32_t tabStop = selkin::kStyleTabStop;
  std::uint32_t group = selkin::kStyleGroup;
  std::uint32_t disabled = selkin::kStyleDisabled;
  std::uint32_t border = selkin::kStyleBorder;
  std::uint32_t vScroll = selkin::kStyleVScroll;
  std::uint32_t noPrefix = selkin::kStyleNoPrefix;
};
constexpr Shared kShared{};

}  // namespace

#include "serial/Win32.h"

static_assert(kShared.idOk == IDOK && kShared.idCancel == IDCANCEL);
static_assert(kShared.idYes == IDYES && kShared.idNo == IDNO);
static_assert(kShared.mbOk == MB_OK && kShared.mbOkCancel == MB_OKCANCEL &&
              kShared.mbYesNo == MB_YESNO);
static_assert(kShared.mbIconError == MB_ICONERROR && kShared.mbIconWarning == MB_ICONWARNING &&
              kShared.mbIconInformation == MB_ICONINFORMATION);
static_assert(kShared.mbTypeMask == MB_TYPEMASK && kShared.mbIconMask == MB_ICONMASK &&
              kShared.mbDefButton2 == MB_DEFBUTTON2);
static_assert(kShared.scSize == SC_SIZE && kShared.scMove == SC_MOVE &&
              kShared.scMinimize == SC_MINIMIZE && kShared.scMaximize == SC_MAXIMIZE &&
              kShared.scClose == SC_CLOSE && kShared.scRestore == SC_RESTORE);
static_assert(kShared.wmApp == WM_APP);
static_assert(kShared.popup == WS_POPUP && kShared.visible == WS_VISIBLE &&
              kShared.caption == WS_CAPTION && kShared.sysMenu == WS_SYSMENU &&
              kShared.minimizeBox == WS_MINIMIZEBOX);
static_assert(kShared.modalFrame == DS_MODALFRAME && kShared.setFont == DS_SETFONT &&
              kShared.appWindow == WS_EX_APPWINDOW);
static_assert(kShared.tabStop == WS_TABSTOP && kShared.group == WS_GROUP &&
              kShared.disabled == WS_DISABLED && kShared.border == WS_BORDER &&
              kShared.vScroll == WS_VSCROLL && kShared.noPrefix == SS_NOPREFIX);
