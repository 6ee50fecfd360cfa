#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/terminal/ProgressLine.h"

namespace selkin {

// The lines that a terminal shows of one radio's update or of a bench's: each
// row's port (none for a single radio), phase text, percentage and bar, or
// once its update has ended, what it ended with.
struct BoardRow {
  std::string name;                          // as PrintableText wrote it; "" for a single radio
  std::optional<ProgressSnapshot> progress;  // none before the first phase
  std::string ending;                        // "" until the update has ended
  friend bool operator==(const BoardRow&, const BoardRow&) = default;
};

struct BoardShape {
  int barCells = kProgressBarWidth;
  // What a shortened name or text shows where it was cut.
  std::string ellipsis = "...";
};

// As they give way, one after the other, on a narrower terminal: the bar
// shrinks to kShortestBar cells, then goes; the names are shortened in the
// middle to kNameKept columns (more where they all end alike: what tells
// them apart is kept); the phase texts are cut to kShortestPhase, which still
// tells the three phases apart ("Transferring..."); the names are shortened
// on to kShortestName.
inline constexpr int kShortestBar = 8;
inline constexpr std::size_t kNameKept = 16;
inline constexpr std::size_t kShortestPhase = 13;
inline constexpr std::size_t kShortestName = 8;

// The rows' lines, none wider than `columns`; none when even the shortest
// useful line (a name of kShortestName, a phase text of kShortestPhase and the
// percentage) does not fit: the terminal is too narrow for a line per row.
std::optional<std::vector<std::string>> FitBoard(const std::vector<BoardRow>& rows,
                                                 std::size_t columns, const BoardShape& shape);

// The names, each shortened in the middle to at most `columns` and padded to
// them. The tail is kept longer than the head: that is where the names of
// adapters differ (a serial number, a port number), and past what they all end
// with. Where that still leaves two of them alike, each shows what differs
// between marks instead ("…A10K5XYZ…").
std::vector<std::string> FitNames(const std::vector<std::string>& names, std::size_t columns,
                                  const std::string& ellipsis);

}  // namespace selkin
