#pragma once

#include <QIcon>

namespace selkin {

// Registers the window's built-in resources (help document, icons). The library
// is static, so nothing registers them on its own; every user of a resource
// calls this first. Safe to call again.
void InitUiResources();

// The program's icon in all the sizes drawn for it.
QIcon AppIcon();

}  // namespace selkin
