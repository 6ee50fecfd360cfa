#include "cli/terminal/ProgressLine.h"

#include "cli/terminal/ProgressBoard.h"

namespace selkin {

std::string RenderProgressLine(const ProgressSnapshot& snapshot) {
  if (snapshot.maximum == 0) return "";
  // As wide as the line gets: nothing gives way.
  const auto lines = FitBoard({{"", snapshot, ""}}, 1000, BoardShape{});
  return lines ? lines->front() : "";
}

}  // namespace selkin
