/*
 * Replays terminal output into a grid of cells, one byte at a time. Feed decodes the bytes, moves
 * the cursor and hands each finished character to Put, while Row adds rows as they are reached. An
 * unfinished sequence stays in pending_ between calls, so output may be split at any byte.
 */
#include "TerminalScreen.h"

#include <algorithm>

namespace selkin {

TerminalScreen::TerminalScreen(std::size_t columns, std::size_t rows)
    : columns_(columns), visibleRows_(rows), cells_(1) {}

// The reference holds only until another row is added, which may move them all.
std::vector<std::string>& TerminalScreen::Row(std::size_t row) {
  while (cells_.size() <= row) cells_.emplace_back();
  return cells_[row];
}

void TerminalScreen::Put(std::string cell) {
  // The wrap waits for the next character: at 80 columns the 80th leaves column_ at 80 and wraps
  // nothing, the 81st does.
  if (column_ >= columns_) {
    ++wraps_;
    ++row_;
    column_ = 0;
  }
  std::vector<std::string>& row = Row(row_);
  if (row.size() <= column_) row.resize(column_ + 1, " ");
  row[column_++] = std::move(cell);
}

void TerminalScreen::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (!pending_.empty() && pending_[0] == '\x1b') {
      pending_ += c;
      if (pending_.size() == 2 && c != '[') {
        ++notUnderstood_;
        pending_.clear();
      } else if (pending_.size() > 2 && (c < '0' || c > '9')) {
        // Drops ESC, the bracket and the final letter: ESC[12A is five bytes and leaves "12".
        const std::string number = pending_.substr(2, pending_.size() - 3);
        const std::size_t n = number.empty() ? 1 : std::stoul(number);
        if (c == 'A') {
          // Not past the first visible row.
          const std::size_t top = cells_.size() > visibleRows_ ? cells_.size() - visibleRows_ : 0;
          // Compared by adding, as row_ - n could go below zero unsigned. With 30 rows, 24
          // visible, top is 6: from row 10, up 3 gives 7, up 5 stops at 6.
          row_ = row_ >= top + n ? row_ - n : top;
          column_ = std::min(column_, columns_ - 1);
        } else if (c == 'J' && number.empty()) {
          std::vector<std::string>& row = Row(row_);
          if (row.size() > column_) row.resize(column_);
          cells_.resize(row_ + 1);
        } else if (c == 'K' && number.empty()) {
          std::vector<std::string>& row = Row(row_);
          if (row.size() > column_) row.resize(column_);
        } else {
          ++notUnderstood_;
        }
        pending_.clear();
      }
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (!pending_.empty()) {
      // The rest of a UTF-8 character.
      pending_ += c;
      const auto lead = static_cast<unsigned char>(pending_[0]);
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      if (pending_.size() == length) {
        Put(pending_);
        pending_.clear();
      }
      continue;
    }
    if (c == '\x1b' || byte >= 0xC0) {
      pending_ = c;
    } else if (c == '\r') {
      column_ = 0;
    } else if (c == '\n') {
      ++row_;
      // Creates the row even if nothing is written there, so that the top of the visible rows
      // moves down with it.
      Row(row_);
    } else if (byte >= 0x20 && byte != 0x7F) {
      Put(std::string(1, c));
    } else {
      ++notUnderstood_;
    }
  }
}

void TerminalScreen::Resize(std::size_t columns) {
  columns_ = columns;
  for (std::vector<std::string>& row : cells_) {
    // Cut cells are gone: widening again does not bring them back.
    if (row.size() > columns) row.resize(columns);
  }
  column_ = std::min(column_, columns_ - 1);
}

std::vector<std::string> TerminalScreen::Lines() const {
  std::vector<std::string> lines;
  for (const std::vector<std::string>& row : cells_) {
    std::string line;
    for (const std::string& cell : row) line += cell;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  while (lines.size() > row_ + 1 && lines.back().empty()) lines.pop_back();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace selkin
