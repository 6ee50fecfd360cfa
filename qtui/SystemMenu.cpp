#include "qtui/SystemMenu.h"

#include <QAction>
#include <QMenu>

namespace selkin {

SystemMenu::SystemMenu(QWidget* owner, std::function<void(unsigned)> onCommand)
    : menu_(new QMenu(owner)), onCommand_(std::move(onCommand)) {
  menu_->setObjectName(QStringLiteral("SystemMenu"));
  AddCommand(SC_RESTORE, QStringLiteral("&Restore"));
  AddCommand(SC_MOVE, QStringLiteral("&Move"));
  AddCommand(SC_SIZE, QStringLiteral("&Size"));
  AddCommand(SC_MINIMIZE, QStringLiteral("Mi&nimize"));
  AddCommand(SC_MAXIMIZE, QStringLiteral("Ma&ximize"));
  menu_->addSeparator();
  AddCommand(SC_CLOSE, QStringLiteral("&Close\tAlt+F4"));
}

// The menu is a child of the owner and goes with it.
SystemMenu::~SystemMenu() = default;

void SystemMenu::AppendSeparator() {
  menu_->addSeparator();
}

void SystemMenu::AppendItem(unsigned id, const QString& text) {
  AddCommand(id, text);
}

bool SystemMenu::EnableMenuItem(unsigned id, bool enabled) {
  const auto it = items_.find(id);
  if (it == items_.end()) return false;
  it->second->setEnabled(enabled);
  return true;
}

bool SystemMenu::HasItem(unsigned id) const {
  return items_.count(id) != 0;
}

bool SystemMenu::IsItemEnabled(unsigned id) const {
  const auto it = items_.find(id);
  return it != items_.end() && it->second->isEnabled();
}

QAction* SystemMenu::AddCommand(unsigned id, const QString& text) {
  QAction* action = menu_->addAction(text);
  action->setData(id);
  QObject::connect(action, &QAction::triggered, menu_, [this, id] { onCommand_(id); });
  items_[id] = action;
  return action;
}

}  // namespace selkin
