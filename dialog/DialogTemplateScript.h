#pragma once

#include <ostream>
#include <span>
#include <string>

#include "dialog/DialogLayout.h"

namespace selkin {

// Writes `layouts` as the dialog templates of a Windows resource script, for a
// script that has included <windows.h> and <commctrl.h> before. Returns false,
// with the reason in `error`, when a layout holds a style the script has no
// name for: a template that silently lost a style would look right and behave
// wrong.
bool WriteDialogTemplates(std::ostream& out, std::span<const DialogLayout* const> layouts,
                          std::string& error);

}  // namespace selkin
