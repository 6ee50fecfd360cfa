/*
 * Turns dialog layouts into resource script text in one pass. WriteDialogTemplates runs
 * WriteDialog for each layout, which writes the header lines and then has WriteControl write one
 * statement per control. Both get their style words from StyleText, and both call it before
 * writing anything of their own. The first failure travels up as false, with the name of the
 * dialog or control put before the reason. All text gathers in a local stream, so a failure
 * halfway leaves the caller's stream untouched.
 */
#include "dialog/DialogTemplateScript.h"

#include <cstdint>
#include <sstream>

namespace selkin {

namespace {

struct StyleName {
  std::uint32_t bits;
  const char* name;
};

constexpr StyleName kDialogStyleNames[] = {
    {kStyleModalFrame, "DS_MODALFRAME"},
    {kStyleSetFont, "DS_SETFONT"},
    {kStylePopup, "WS_POPUP"},
    {kStyleVisible, "WS_VISIBLE"},
    {kStyleCaption, "WS_CAPTION"},
    {kStyleSysMenu, "WS_SYSMENU"},
    {kStyleMinimizeBox, "WS_MINIMIZEBOX"},
};

constexpr StyleName kDialogExStyleNames[] = {{kExStyleAppWindow, "WS_EX_APPWINDOW"}};

// Kept apart from the dialog names because Windows gives the same bit different meanings:
// 0x00020000 is WS_MINIMIZEBOX on a dialog but WS_GROUP on a control, and 0x80 is DS_MODALFRAME on
// one, SS_NOPREFIX on the other.
constexpr StyleName kControlStyleNames[] = {
    {kStyleNoPrefix, "SS_NOPREFIX"}, {kStyleVScroll, "WS_VSCROLL"}, {kStyleTabStop, "WS_TABSTOP"},
    {kStyleGroup, "WS_GROUP"},       {kStyleBorder, "WS_BORDER"},   {kStyleDisabled, "WS_DISABLED"},
};

// `styles` as names joined with " | ", after `first` when given; empty when
// there is nothing to write. Fails on a bit without a name.
bool StyleText(std::uint32_t styles, std::span<const StyleName> names, const char* first,
               std::string& text, std::string& error) {
  text = first != nullptr ? first : "";
  for (const StyleName& style : names) {
    // A name needs all of its bits. WS_CAPTION is two bits, 0x00C00000, so a dialog with just
    // 0x00800000 does not get that name; the bit stays in `styles` and fails below.
    if ((styles & style.bits) != style.bits) continue;
    styles &= ~style.bits;
    if (!text.empty()) text += " | ";
    text += style.name;
  }
  // Each name found took its bits away, so what is left has no name. `text` then holds an
  // incomplete list and must not be used.
  if (styles != 0) {
    std::ostringstream bits;
    bits << "style bits 0x" << std::hex << styles << " have no name in a resource script";
    error = bits.str();
    return false;
  }
  return true;
}

// A quote is doubled and so is a backslash, which would otherwise start an escape: a\b "c" becomes
// "a\\b ""c""". Null gives an empty pair of quotes, keeping the statement's fields in place.
std::string Quoted(const char* text) {
  std::string quoted = "\"";
  for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
    if (*c == '"') quoted += '"';
    if (*c == '\\') quoted += '\\';
    quoted += *c;
  }
  return quoted + "\"";
}

std::string Place(const DialogRect& place) {
  return std::to_string(place.x) + ", " + std::to_string(place.y) + ", " +
         std::to_string(place.width) + ", " + std::to_string(place.height);
}

const char* Keyword(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton:
      return "PUSHBUTTON";
    case ControlKind::DefPushButton:
      return "DEFPUSHBUTTON";
    case ControlKind::DropDownList:
      return "COMBOBOX";
    case ControlKind::TextLeft:
      return "LTEXT";
    case ControlKind::TextCentre:
      return "CTEXT";
    case ControlKind::TextRight:
      return "RTEXT";
    case ControlKind::Icon:
      return "ICON";
    case ControlKind::ProgressBar:
      return "CONTROL";
  }
  return "CONTROL";
}

// One control statement. Each kind's statement brings the style that makes it
// that kind (and a visible child); the table adds the rest.
bool WriteControl(std::ostream& out, const DialogControl& control, std::string& error) {
  // COMBOBOX alone does not say which sort of combo box is meant, so a list's styles begin with
  // CBS_DROPDOWNLIST and are never empty.
  const bool isList = control.kind == ControlKind::DropDownList;
  std::string styles;
  if (!StyleText(control.styles, kControlStyleNames, isList ? "CBS_DROPDOWNLIST" : nullptr, styles,
                 error)) {
    error = std::string(control.name) + ": " + error;
    return false;
  }
  const std::string id = std::to_string(control.id);
  out << "    " << Keyword(control.kind) << ' ';
  switch (control.kind) {
    case ControlKind::DropDownList:
      out << id << ", " << Place(control.place);
      break;
    case ControlKind::Icon:
      out << control.icon << ", " << id << ", " << Place(control.place);
      break;
    case ControlKind::ProgressBar:
      out << Quoted(control.text) << ", " << id << ", PROGRESS_CLASSA, "
          << (styles.empty() ? "0" : styles) << ", " << Place(control.place);
      // CONTROL takes its style before the rectangle, where it cannot be left out, hence the "0"
      // above. Clearing it keeps the shared line below from writing the styles again after the
      // rectangle.
      styles.clear();
      break;
    default:
      out << Quoted(control.text) << ", " << id << ", " << Place(control.place);
      break;
  }
  if (!styles.empty()) out << ", " << styles;
  out << "  // " << control.name << '\n';
  return true;
}

bool WriteDialog(std::ostream& out, const DialogLayout& layout, std::string& error) {
  std::string styles;
  std::string exStyles;
  if (!StyleText(layout.styles, kDialogStyleNames, nullptr, styles, error) ||
      !StyleText(layout.exStyles, kDialogExStyleNames, nullptr, exStyles, error)) {
    error = std::string(layout.name) + ": " + error;
    return false;
  }
  out << "// " << layout.name << ", controls in template order, which is also the tab order.\n"
      << layout.id << " DIALOGEX 0, 0, " << layout.width << ", " << layout.height << '\n'
      << "STYLE " << styles << '\n';
  if (!exStyles.empty()) out << "EXSTYLE " << exStyles << '\n';
  out << "CAPTION " << Quoted(layout.caption) << '\n'
      << "FONT " << layout.fontPoints << ", " << Quoted(layout.fontName) << '\n'
      << "BEGIN\n";
  for (const DialogControl& control : layout.controls) {
    if (!WriteControl(out, control, error)) return false;
  }
  out << "END\n";
  return true;
}

}  // namespace

bool WriteDialogTemplates(std::ostream& out, std::span<const DialogLayout* const> layouts,
                          std::string& error) {
  // Written whole or not at all.
  std::ostringstream script;
  script << "// Made by the build from dialog/DialogLayout.h; edit that instead.\n";
  for (const DialogLayout* layout : layouts) {
    script << '\n';
    if (!WriteDialog(script, *layout, error)) return false;
  }
  // Reached only when every layout succeeded. False from here on means the stream failed, and
  // `error` is left as it was.
  out << script.str();
  return static_cast<bool>(out);
}

}  // namespace selkin
