#pragma once

#include <functional>
#include <vector>

#include <QDialog>
#include <QWidget>

#include "dialog/DialogLayout.h"

namespace selkin {

// A control made before the dialog is built (the lists, which their views
// need first), or null to have the builder make it.
using ExistingControl = std::function<QWidget*(const DialogControl&)>;

// Gives `dialog` its layout's name, caption, font and fixed size, and its
// controls, made in template order, which is also the tab order. Each control
// is named after its id (objectName, and the id as property "controlId") and
// placed in dialog units of the dialog's font. Returns the controls in
// template order.
std::vector<QWidget*> BuildDialog(QDialog& dialog, const DialogLayout& layout,
                                  const ExistingControl& existing = {});

// The control that `BuildDialog` made for `id`.
template <typename Widget>
Widget* BuiltControl(const std::vector<QWidget*>& controls, const DialogLayout& layout, int id) {
  for (std::size_t i = 0; i < layout.controls.size() && i < controls.size(); ++i) {
    if (layout.controls[i].id == id) return qobject_cast<Widget*>(controls[i]);
  }
  return nullptr;
}

}  // namespace selkin
