#pragma once

#include <functional>
#include <memory>
#include <string>

namespace selkin {

// How big a terminal is; 0 where it does not tell.
struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// What the progress needs to know of a terminal it redraws in place.
struct TerminalTraits {
  // How big it is now; asked afresh at every redraw, as a window may be
  // resized at any moment. Unset, or 0 columns: 80; 0 rows: as many as needed.
  std::function<TerminalSize()> size;
  // What a shortened name or text shows where it was cut: "…" on a terminal
  // that shows UTF-8.
  std::string ellipsis = "...";
  // Whatever must live as long as the progress is drawn (on Windows, what puts
  // the console's mode back).
  std::shared_ptr<const void> keep;
};

}  // namespace selkin
