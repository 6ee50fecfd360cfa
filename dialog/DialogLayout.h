#pragma once

#include <cstdint>
#include <span>

#include "dialog/DialogIds.h"
#include "words/DialogTexts.h"

namespace selkin {

// The two dialogs, each described once: the Qt window builds its widgets from
// these tables and the Windows build writes its dialog templates from them.
// Places and sizes are in dialog units; controls are listed in template order,
// which is also the tab order.

// Window styles, with the values dialog templates give them, so that the
// Windows window reads them as they stand (winui/WindowsNumbers.cpp checks
// them). A dialog's styles and a control's share bits: a bit means what its
// name says only where that name belongs.
inline constexpr std::uint32_t kStylePopup = 0x80000000;
inline constexpr std::uint32_t kStyleVisible = 0x10000000;
inline constexpr std::uint32_t kStyleCaption = 0x00C00000;
inline constexpr std::uint32_t kStyleSysMenu = 0x00080000;
inline constexpr std::uint32_t kStyleMinimizeBox = 0x00020000;
inline constexpr std::uint32_t kStyleModalFrame = 0x00000080;
inline constexpr std::uint32_t kStyleSetFont = 0x00000040;
inline constexpr std::uint32_t kExStyleAppWindow = 0x00040000;

inline constexpr std::uint32_t kStyleTabStop = 0x00010000;
inline constexpr std::uint32_t kStyleGroup = 0x00020000;
inline constexpr std::uint32_t kStyleDisabled = 0x08000000;
inline constexpr std::uint32_t kStyleBorder = 0x00800000;
inline constexpr std::uint32_t kStyleVScroll = 0x00200000;
// A static text that shows ampersands as they stand instead of as mnemonics.
inline constexpr std::uint32_t kStyleNoPrefix = 0x00000080;

enum class ControlKind {
  PushButton,
  DefPushButton,
  // A drop-down list that cannot be typed into, kept in the order filled.
  DropDownList,
  TextLeft,
  TextCentre,
  TextRight,
  // The program's icon, in the size it was drawn.
  Icon,
  ProgressBar,
};

struct DialogRect {
  int x, y, width, height;
};

struct DialogControl {
  int id;
  // The id's name; for a control without an id of its own, what it holds.
  const char* name;
  ControlKind kind;
  // nullptr where the control has no text of its own (lists, icons).
  const char* text;
  DialogRect place;
  // Beyond a visible child of its kind.
  std::uint32_t styles;
  // The icon resource an Icon shows.
  int icon = 0;
};

struct DialogLayout {
  int id;
  const char* name;
  const char* caption;
  int width, height;
  const char* fontName;
  int fontPoints;
  std::uint32_t styles;
  std::uint32_t exStyles;
  std::span<const DialogControl> controls;
};

// The about box's two texts are filled in when it opens. The maker's notice
// has a third line beside the two the box was drawn for, the image's identity,
// so it runs under the OK button to the box's edge.
inline constexpr const char* kVersionTextName = "VersionText";
inline constexpr const char* kMakersNoticeName = "MakersNotice";

namespace detail {

// One control a line, as a template lists them.
// clang-format off
// The heights of the two lists include their dropped-down lists. Each list
// and the progress bar come right after the static text that names them (see
// LabelOf); the lists' texts carry the mnemonics that reach them. Only the
// buttons and the lists are tab stops, so the tab order is theirs alone.
inline constexpr DialogControl kUpdateDialogControls[] = {
    {IDC_BTN_UPDATE,   "IDC_BTN_UPDATE",   ControlKind::DefPushButton, "&Update",     {218,  7,  50, 14}, kStyleTabStop},
    {IDC_BTN_CANCEL,   "IDC_BTN_CANCEL",   ControlKind::PushButton,    "&Cancel",     {218, 32,  50, 14}, kStyleTabStop | kStyleDisabled},
    {IDC_BTN_HELP,     "IDC_BTN_HELP",     ControlKind::PushButton,    "&Help",       {218, 58,  50, 14}, kStyleTabStop},
    {IDOK,             "IDOK",             ControlKind::PushButton,    "&Exit",       {218, 84,  50, 13}, kStyleTabStop},
    {IDC_STATIC,       "IDC_STATIC",       ControlKind::TextLeft,      "Com &Port:",  {  7, 10,  38, 11}, kStyleGroup},
    {IDC_PORT_LIST,    "IDC_PORT_LIST",    ControlKind::DropDownList,  nullptr,       { 51,  7,  55, 42}, kStyleVScroll | kStyleTabStop},
    {IDC_STATIC,       "IDC_STATIC",       ControlKind::TextLeft,      "&Baud Rate:", {  7, 35,  39, 11}, kStyleGroup},
    {IDC_RATE_LIST,    "IDC_RATE_LIST",    ControlKind::DropDownList,  nullptr,       { 51, 33,  55, 74}, kStyleVScroll | kStyleTabStop},
    {IDC_PHASE_TEXT,   "IDC_PHASE_TEXT",   ControlKind::TextCentre,    "",            { 30, 83, 175, 11}, kStyleGroup},
    {IDC_PROGRESS,     "IDC_PROGRESS",     ControlKind::ProgressBar,   "",            { 32, 69, 170, 12}, kStyleBorder | kStyleDisabled},
    {IDC_PERCENT_TEXT, "IDC_PERCENT_TEXT", ControlKind::TextRight,     "",            {101, 56,  21, 11}, kStyleGroup},
};

inline constexpr DialogControl kAboutBoxControls[] = {
    {IDC_STATIC, "IDR_MAINFRAME",   ControlKind::Icon,          nullptr, { 11, 17,  20, 20}, 0, IDR_MAINFRAME},
    {IDC_STATIC, kVersionTextName,  ControlKind::TextLeft,      "",      { 43, 11, 130,  8}, kStyleNoPrefix | kStyleGroup},
    {IDC_STATIC, kMakersNoticeName, ControlKind::TextLeft,      "",      { 43, 25, 215, 25}, kStyleGroup},
    {IDOK,       "IDOK",            ControlKind::DefPushButton, "OK",    {208,  7,  50, 14}, kStyleGroup | kStyleTabStop},
};

// clang-format on

}  // namespace detail

// A minimise box but no maximise box and no sizing border; shown as it is made.
inline constexpr DialogLayout kUpdateDialogLayout{
    .id = IDD_UPDATE_DIALOG,
    .name = "IDD_UPDATE_DIALOG",
    .caption = kDialogTitle,
    .width = 275,
    .height = 104,
    .fontName = "MS Sans Serif",
    .fontPoints = 8,
    .styles = kStyleModalFrame | kStyleSetFont | kStylePopup | kStyleVisible | kStyleCaption |
              kStyleSysMenu | kStyleMinimizeBox,
    .exStyles = kExStyleAppWindow,
    .controls = detail::kUpdateDialogControls,
};

inline constexpr DialogLayout kAboutBoxLayout{
    .id = IDD_ABOUTBOX,
    .name = "IDD_ABOUTBOX",
    .caption = kAboutTitle,
    .width = 265,
    .height = 55,
    .fontName = "MS Sans Serif",
    .fontPoints = 9,
    .styles = kStyleModalFrame | kStyleSetFont | kStylePopup | kStyleCaption | kStyleSysMenu,
    .exStyles = 0,
    .controls = detail::kAboutBoxControls,
};

inline constexpr const DialogLayout* kDialogLayouts[] = {&kUpdateDialogLayout, &kAboutBoxLayout};

// Whether a control of `kind` has no words of its own to be named by (a list,
// the progress bar), and is named by the static text before it instead.
constexpr bool IsNamedByALabel(ControlKind kind) {
  return kind == ControlKind::DropDownList || kind == ControlKind::ProgressBar;
}

constexpr bool IsStaticText(ControlKind kind) {
  return kind == ControlKind::TextLeft || kind == ControlKind::TextCentre ||
         kind == ControlKind::TextRight;
}

// The static text that names control `index` of `layout` to a screen reader,
// and whose mnemonic takes the focus to it: the nearest static text before it
// in template order, as Windows finds a label, unless a control that is both
// a tab stop and the start of a group comes first. nullptr for a control with
// words of its own (a button, a text) or none to have (the icon), and where
// no such text comes before it.
constexpr const DialogControl* LabelOf(const DialogLayout& layout, std::size_t index) {
  if (index >= layout.controls.size() || !IsNamedByALabel(layout.controls[index].kind)) {
    return nullptr;
  }
  constexpr std::uint32_t kStartsGroup = kStyleGroup | kStyleTabStop;
  while (index-- > 0) {
    const DialogControl& before = layout.controls[index];
    if (IsStaticText(before.kind)) return &before;
    if ((before.styles & kStartsGroup) == kStartsGroup) return nullptr;
  }
  return nullptr;
}

// The mnemonic of a control's text: the character after its one '&' ("&&"
// stands for an ampersand), or '\0' for none.
constexpr char MnemonicOf(const char* text) {
  for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
    if (*c != '&') continue;
    if (c[1] != '&') return c[1];
    ++c;
  }
  return '\0';
}

// The control with `id` in `layout`; nullptr when it has none (IDC_STATIC is
// no one control's id).
constexpr const DialogControl* FindControl(const DialogLayout& layout, int id) {
  if (id == IDC_STATIC) return nullptr;
  for (const DialogControl& control : layout.controls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

}  // namespace selkin
