/*
 * Turns the rows' state into finished lines for a terminal of a given width. FitBoard settles one
 * set of column widths for all rows, taking room from the bar, the names and the phase texts in
 * turn, and then builds each line from them. The names go through FitNames, which cuts them in the
 * middle and, if different names then look alike, shows the stretch where they differ instead.
 * Widths are counted in terminal columns and names are cut only between the pieces that
 * TerminalUnits gives.
 */
#include "cli/terminal/ProgressBoard.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "cli/terminal/TerminalText.h"
#include "engine/ResultCodes.h"
#include "words/PhaseTexts.h"
#include "words/ProgressFigures.h"

namespace selkin {
namespace {

// Between the name and the rest of the line.
constexpr std::size_t kNameGap = 2;
// " 100%"
constexpr std::size_t kPercentColumns = 5;
// " [" and "]" around the bar.
constexpr std::size_t kBarFrame = 3;
// Of a shortened name's tail, this many columns past what every name ends with.
constexpr std::size_t kDistinctTail = 8;

// The longest phase text, so that the percentages stay in one column.
std::size_t PhaseColumn() {
  std::size_t widest = 0;
  for (const std::int16_t phase : {PHASE_PREPARE, PHASE_TRANSFER, PHASE_VERIFY}) {
    widest = std::max(widest, TerminalColumns(PhaseTextFor(phase)));
  }
  return widest;
}

// How many pieces (TerminalUnits) every name starts and ends with alike; the
// two never overlap.
struct Alike {
  std::size_t head = 0;
  std::size_t end = 0;
};

// The head is counted first, and the end may only take what the head left of the shortest name.
// With a piece per letter, COM1 and COM11 give head 4 and end 0, although both end in 1. A single
// name has nothing to be alike with and gets 0 for both.
Alike AlikeOf(const std::vector<std::vector<std::string_view>>& units) {
  Alike alike;
  if (units.size() < 2) return alike;
  std::size_t shortest = units.front().size();
  for (const auto& u : units) shortest = std::min(shortest, u.size());
  const auto same = [&](auto at) {
    for (const auto& u : units) {
      if (at(u) != at(units.front())) return false;
    }
    return true;
  };
  while (alike.head < shortest && same([&](const auto& u) { return u[alike.head]; })) ++alike.head;
  while (alike.head + alike.end < shortest &&
         same([&](const auto& u) { return u[u.size() - 1 - alike.end]; })) {
    ++alike.end;
  }
  return alike;
}

std::size_t ColumnsOfPieces(const std::vector<std::string_view>& units, std::size_t from,
                            std::size_t to) {
  std::size_t columns = 0;
  for (std::size_t i = from; i < to; ++i) columns += TerminalColumns(units[i]);
  return columns;
}

// Where shortening in the middle leaves names alike (they differ only in what
// they do not all end with, and that does not fit): what differs, the end of
// it where it is still too wide, and as much around it as there is room for
// (what comes before it first), between marks for what was left out.
std::vector<std::string> WhereTheyDiffer(const std::vector<std::vector<std::string_view>>& units,
                                         const Alike& alike, std::size_t columns,
                                         const std::string& ellipsis) {
  const std::size_t mark = TerminalColumns(ellipsis);
  std::vector<std::string> shown;
  for (const auto& u : units) {
    // Room for both marks is set aside even if a name ends up needing one or none, so the result
    // stays within the columns.
    const std::size_t room = columns > 2 * mark ? columns - 2 * mark : 0;
    // Pieces are taken backwards from the end of the difference, so when it is too wide its front
    // is what gets lost.
    std::size_t to = u.size() - alike.end;
    std::size_t from = to;
    std::size_t used = 0;
    const auto fits = [&](std::size_t i) { return used + TerminalColumns(u[i]) <= room; };
    while (from > alike.head && fits(from - 1)) used += TerminalColumns(u[--from]);
    // Reached only when the whole difference fitted. With room 10, 2 columns used and one-column
    // pieces, the first loop adds pieces in front until 6 are used; the next fills up behind, and
    // the last gives what is still free to the front.
    if (from == alike.head) {
      // Room to spare: what comes before and after the difference.
      while (from > 0 && fits(from - 1) && used * 2 < room + TerminalColumns(u[from - 1])) {
        used += TerminalColumns(u[--from]);
      }
      while (to < u.size() && fits(to)) used += TerminalColumns(u[to++]);
      while (from > 0 && fits(from - 1)) used += TerminalColumns(u[--from]);
    }
    std::string name = from > 0 ? ellipsis : "";
    for (std::size_t i = from; i < to; ++i) name += u[i];
    if (to < u.size()) name += ellipsis;
    shown.push_back(std::move(name));
  }
  return shown;
}

std::vector<std::string> Shortened(const std::vector<std::string>& names, std::size_t columns,
                                   std::size_t tail, const std::string& ellipsis) {
  std::vector<std::string> shown;
  for (const std::string& name : names) {
    shown.push_back(ShortenInMiddle(name, columns, tail, ellipsis));
  }
  return shown;
}

// The set drops duplicates, so it is smaller than the list as soon as two names are equal.
bool Distinct(const std::vector<std::string>& names) {
  return std::set<std::string>(names.begin(), names.end()).size() == names.size();
}

// Padded to three digits, so 7 gives "  7%"; with the blank that FitBoard puts before it, this
// fills kPercentColumns.
std::string Percent(const ProgressSnapshot& s) {
  char text[8];
  std::snprintf(text, sizeof text, "%3u%%",
                static_cast<unsigned>(ProgressPercent(s.position, s.maximum)));
  return text;
}

// The division rounds down: of 12 cells, 99% fills 1188 / 100 = 11, so the last cell waits for
// 100%. The percentage must not exceed 100, since the count of dots is turned into an unsigned
// size.
std::string Bar(const ProgressSnapshot& s, int cells) {
  const int filled = static_cast<int>(ProgressPercent(s.position, s.maximum)) * cells / 100;
  std::string bar = " [";
  bar.append(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(cells - filled), '.');
  return bar + ']';
}

}  // namespace

std::size_t NamesKept(const std::vector<std::string>& names, const std::string& ellipsis) {
  std::vector<std::vector<std::string_view>> units;
  std::size_t widest = 0;
  for (const std::string& name : names) {
    units.push_back(TerminalUnits(name));
    widest = std::max(widest, TerminalColumns(name));
  }
  const Alike alike = AlikeOf(units);
  // The shared end is the same in every name, so measuring it in the first one is enough.
  const std::size_t end =
      units.empty()
          ? 0
          : ColumnsOfPieces(units.front(), units.front().size() - alike.end, units.front().size());
  // The last 1 is a column for the head. With a "..." mark and a shared end of 10 columns this
  // gives 10 + 8 + 3 + 1 = 22; with no shared end, 12, so kNameKept applies. The widest name is
  // the upper limit.
  return std::min(widest, std::max(kNameKept, end + kDistinctTail + TerminalColumns(ellipsis) + 1));
}

std::vector<std::string> FitNames(const std::vector<std::string>& names, std::size_t columns,
                                  const std::string& ellipsis) {
  std::vector<std::vector<std::string_view>> units;
  for (const std::string& name : names) units.push_back(TerminalUnits(name));
  const Alike alike = AlikeOf(units);
  const std::size_t end =
      units.empty()
          ? 0
          : ColumnsOfPieces(units.front(), units.front().size() - alike.end, units.front().size());
  const std::size_t mark = TerminalColumns(ellipsis);
  const std::size_t room = columns > mark ? columns - mark : 0;
  // At least a column of the head where there is room for it.
  const std::size_t longest = room > 1 ? room - 1 : room;
  // For 16 columns and a "..." mark, room is 13 and the tail 8. A shared end of 6 asks for 14,
  // which is cut to the 12 of longest.
  const std::size_t tail = std::max(room * 2 / 3, end + kDistinctTail);
  std::vector<std::string> shown = Shortened(names, columns, std::min(tail, longest), ellipsis);
  // Names that were equal from the start cannot be told apart, so they do not bring on the other
  // form.
  if (!Distinct(shown) && Distinct(names)) shown = WhereTheyDiffer(units, alike, columns, ellipsis);
  for (std::string& name : shown) name = PadToColumns(std::move(name), columns);
  return shown;
}

std::optional<std::vector<std::string>> FitBoard(const std::vector<BoardRow>& rows,
                                                 std::size_t columns, const BoardShape& shape) {
  bool named = false;
  std::size_t nameColumns = 0;
  for (const BoardRow& row : rows) {
    named = named || !row.name.empty();
    nameColumns = std::max(nameColumns, TerminalColumns(row.name));
  }
  // Signed, because the subtractions below may go under zero on a narrow terminal.
  const long width = static_cast<long>(columns);
  const long gap = named ? static_cast<long>(kNameGap) : 0;
  const long allNames = static_cast<long>(nameColumns);
  long name = allNames;
  long phase = static_cast<long>(PhaseColumn());
  long bar = shape.barCells;
  // The line without its bar.
  const auto bare = [&] {
    // Reads name and phase by reference, so each call counts the widths as narrowed so far.
    return (named ? name + gap : 0) + phase + static_cast<long>(kPercentColumns);
  };

  // With 40 columns before the bar, a width of 55 leaves 55 - 40 - 3 = 12 cells. A width of 50
  // would leave 7, under kShortestBar, so the bar goes together with its frame.
  if (bare() + bar + static_cast<long>(kBarFrame) > width) {
    bar = width - bare() - static_cast<long>(kBarFrame);
    if (bar < kShortestBar) bar = 0;
  }
  std::vector<std::string> names;
  for (const BoardRow& row : rows) names.push_back(row.name);
  if (bar == 0 && bare() > width && named) {
    // NamesKept is at most the widest name, so this never widens the column.
    name = std::max(width - (gap + phase + static_cast<long>(kPercentColumns)),
                    static_cast<long>(NamesKept(names, shape.ellipsis)));
  }
  if (bare() > width) {
    phase = std::max(width - (bare() - phase), static_cast<long>(kShortestPhase));
  }
  if (bare() > width && named) {
    name = width - (gap + phase + static_cast<long>(kPercentColumns));
    // Names that are all shorter than kShortestName must fit whole: if the widest has 4 columns, 4
    // is the least accepted.
    if (name < std::min(allNames, static_cast<long>(kShortestName))) return std::nullopt;
  }
  // Without names nothing more can give way: a phase text cut to 13 and the percentage need 18
  // columns.
  if (bare() > width) return std::nullopt;

  if (named) names = FitNames(names, static_cast<std::size_t>(name), shape.ellipsis);

  std::vector<std::string> lines;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const BoardRow& row = rows[i];
    std::string line = named ? names[i] + std::string(kNameGap, ' ') : "";
    const std::size_t left = static_cast<std::size_t>(width) - TerminalColumns(line);
    // The ending goes before any progress still stored in the row, and may use all the columns
    // right of the name.
    if (!row.ending.empty()) {
      line += ClipToColumns(row.ending, left, shape.ellipsis);
    } else if (row.progress) {
      const ProgressSnapshot& s = *row.progress;
      line += PadToColumns(
          ClipToColumns(PhaseTextFor(s.phase), static_cast<std::size_t>(phase), shape.ellipsis),
          static_cast<std::size_t>(phase));
      line += ' ' + Percent(s);
      if (bar > 0) line += Bar(s, static_cast<int>(bar));
    }
    // Lines with a percentage keep their form. A row that has ended or not yet begun loses its
    // trailing blanks, such as the name's padding; an unnamed row not yet begun gives an empty
    // line, which still counts as that row's.
    const bool drawn = row.ending.empty() && row.progress;
    while (!drawn && !line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace selkin
