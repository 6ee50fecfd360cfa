#pragma once

#include <vector>

#include <QDialog>
#include <QWidget>

#include "dialog/DialogLayout.h"

namespace selkin {

// Gives `dialog` its layout's name, caption, font and fixed size, and its
// controls, made in template order, which is also the tab order and the order
// a screen reader finds them in. Each control is named after its id
// (objectName, and the id as property "controlId") and placed in dialog units
// of the dialog's font. A static text that names the control after it (see
// LabelOf) is that control's buddy: its mnemonic takes the focus there, and a
// screen reader finds the control labelled by it. Returns the controls in
// template order.
std::vector<QWidget*> BuildDialog(QDialog& dialog, const DialogLayout& layout);

// `text` as it reads, without the '&' that marks its mnemonic.
QString WithoutMnemonic(const QString& text);

// The control that `BuildDialog` made for `id`.
template <typename Widget>
Widget* BuiltControl(const std::vector<QWidget*>& controls, const DialogLayout& layout, int id) {
  for (std::size_t i = 0; i < layout.controls.size() && i < controls.size(); ++i) {
    if (layout.controls[i].id == id) return qobject_cast<Widget*>(controls[i]);
  }
  return nullptr;
}

}  // namespace selkin
