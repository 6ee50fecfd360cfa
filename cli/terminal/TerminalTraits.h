#pragma once

#include <functional>
#include <memory>
#include <string>

namespace selkin {

// What the progress needs to know of a terminal it redraws in place.
struct TerminalTraits {
  // How many columns it has now; asked afresh at every redraw, as a window
  // may be resized at any moment. Unset, or 0 when it does not tell: 80.
  std::function<int()> columns;
  // What a shortened name or text shows where it was cut: "…" on a terminal
  // that shows UTF-8.
  std::string ellipsis = "...";
  // Whatever must live as long as the progress is drawn (on Windows, what puts
  // the console's mode back).
  std::shared_ptr<const void> keep;
};

}  // namespace selkin
