#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace selkin {

// A small model of a terminal for the tests of what the progress draws: what
// a user would see after the bytes written to it. It takes printable
// characters (a UTF-8 character is one cell), \r, \n (a line feed only, as on
// a terminal in raw mode), and the sequences ESC[nA (up, not past the top of
// the visible rows), ESC[J and ESC[K (erase to the end of the screen, of the
// line). A character written past the last column wraps to the next row, as
// a terminal does, and is counted: a redraw must never wrap. Anything else is
// counted as not understood.
class TerminalScreen {
 public:
  explicit TerminalScreen(std::size_t columns, std::size_t rows = 24);

  void Feed(std::string_view bytes);
  // As a window made narrower or wider: rows keep their cells up to the new
  // width (a terminal that does not wrap its lines anew).
  void Resize(std::size_t columns);

  // Every row, the scrolled-off ones first, blanks at their ends removed; the
  // last rows after the cursor's row that are empty are left out.
  std::vector<std::string> Lines() const;
  std::size_t wraps() const { return wraps_; }
  std::size_t notUnderstood() const { return notUnderstood_; }
  std::size_t columns() const { return columns_; }

 private:
  void Put(std::string cell);
  std::vector<std::string>& Row(std::size_t row);

  std::size_t columns_;
  std::size_t visibleRows_;
  std::vector<std::vector<std::string>> cells_;  // a cell holds one character
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  std::size_t wraps_ = 0;
  std::size_t notUnderstood_ = 0;
  std::string pending_;  // an escape sequence or a UTF-8 character not complete yet
};

}  // namespace selkin
