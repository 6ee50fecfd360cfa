#pragma once

#include <functional>
#include <map>

#include <QString>

#include "dialog/DialogIds.h"

class QAction;
class QMenu;
class QWidget;

namespace selkin {

// The window menu of the main dialog: Restore, Move, Size, Minimize, Maximize,
// Close and the items the window appends, each enabled or grayed by command.
//
// Where the window manager owns the title bar's menu (X11, Wayland) a program
// cannot add to it, so this menu is the dialog's context menu (right mouse
// button, the menu key or Shift+F10). The Windows build uses the same context
// menu; the title bar's own menu there keeps the system's default items and its
// Close still ends up in the dialog's refusal of close requests while an update
// runs.
class SystemMenu {
 public:
  // `owner` receives the chosen commands through `onCommand`.
  SystemMenu(QWidget* owner, std::function<void(unsigned)> onCommand);
  ~SystemMenu();
  SystemMenu(const SystemMenu&) = delete;
  SystemMenu& operator=(const SystemMenu&) = delete;

  void AppendSeparator();
  void AppendItem(unsigned id, const QString& text);

  // False when the menu holds no item `id`.
  bool EnableMenuItem(unsigned id, bool enabled);
  bool HasItem(unsigned id) const;
  bool IsItemEnabled(unsigned id) const;
  // The menu's entries in order, separators included.
  QMenu& Menu() { return *menu_; }

 private:
  QAction* AddCommand(unsigned id, const QString& text);

  QMenu* menu_;
  std::map<unsigned, QAction*> items_;
  std::function<void(unsigned)> onCommand_;
};

}  // namespace selkin
