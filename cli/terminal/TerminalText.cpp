#include "cli/terminal/TerminalText.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace selkin {
namespace {

// One piece that is never cut: a character, an escape, a stray byte.
struct Unit {
  std::size_t begin = 0;
  std::size_t size = 0;
  std::size_t columns = 0;
};

bool InRanges(char32_t c, std::initializer_list<std::pair<char32_t, char32_t>> ranges) {
  for (const auto& [first, last] : ranges) {
    if (c >= first && c <= last) return true;
  }
  return false;
}

std::size_t ColumnsOf(char32_t c) {
  // Combining marks and zero-width characters go on the character before.
  if (InRanges(c, {{0x0300, 0x036F},
                   {0x1AB0, 0x1AFF},
                   {0x1DC0, 0x1DFF},
                   {0x200B, 0x200F},
                   {0x20D0, 0x20FF},
                   {0xFE00, 0xFE0F},
                   {0xFE20, 0xFE2F}})) {
    return 0;
  }
  if (InRanges(c, {{0x1100, 0x115F},
                   {0x2E80, 0x303E},
                   {0x3041, 0x33FF},
                   {0x3400, 0x4DBF},
                   {0x4E00, 0x9FFF},
                   {0xA000, 0xA4CF},
                   {0xAC00, 0xD7A3},
                   {0xF900, 0xFAFF},
                   {0xFE30, 0xFE4F},
                   {0xFF00, 0xFF60},
                   {0xFFE0, 0xFFE6},
                   {0x1F300, 0x1F64F},
                   {0x1F900, 0x1F9FF},
                   {0x20000, 0x2FFFD},
                   {0x30000, 0x3FFFD}})) {
    return 2;
  }
  return 1;
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::size_t Utf8SequenceAt(std::string_view text, std::size_t at, char32_t& c) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and codes past U+10FFFF are no characters.
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  return length;
}

namespace {

std::vector<Unit> UnitsOf(std::string_view text) {
  std::vector<Unit> units;
  std::size_t at = 0;
  while (at < text.size()) {
    Unit unit{at, 1, 1};
    const auto lead = static_cast<unsigned char>(text[at]);
    char32_t c = 0;
    if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '\\') {
      unit.size = unit.columns = 2;
    } else if (text[at] == '\\' && at + 3 < text.size() && text[at + 1] == 'x' &&
               IsHex(text[at + 2]) && IsHex(text[at + 3])) {
      unit.size = unit.columns = 4;
    } else if (lead >= 0x80) {
      if (const std::size_t length = Utf8SequenceAt(text, at, c); length > 0) {
        unit.size = length;
        unit.columns = ColumnsOf(c);
      }
    }
    units.push_back(unit);
    at += unit.size;
  }
  return units;
}

}  // namespace

std::vector<std::string_view> TerminalUnits(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (const Unit& unit : UnitsOf(text)) pieces.push_back(text.substr(unit.begin, unit.size));
  return pieces;
}

std::size_t TerminalColumns(std::string_view text) {
  std::size_t columns = 0;
  for (const Unit& unit : UnitsOf(text)) columns += unit.columns;
  return columns;
}

std::string ClipToColumns(std::string_view text, std::size_t columns, std::string_view ellipsis) {
  if (TerminalColumns(text) <= columns) return std::string(text);
  const std::size_t mark = TerminalColumns(ellipsis);
  if (mark > columns) return "";
  std::size_t used = 0;
  std::size_t end = 0;
  for (const Unit& unit : UnitsOf(text)) {
    if (used + unit.columns > columns - mark) break;
    used += unit.columns;
    end = unit.begin + unit.size;
  }
  return std::string(text.substr(0, end)) + std::string(ellipsis);
}

std::string ShortenInMiddle(std::string_view text, std::size_t columns, std::size_t tail,
                            std::string_view ellipsis) {
  if (TerminalColumns(text) <= columns) return std::string(text);
  const std::size_t mark = TerminalColumns(ellipsis);
  if (mark > columns) return "";
  const std::size_t room = columns - mark;
  const std::size_t tailRoom = std::min(tail, room);
  const std::vector<Unit> units = UnitsOf(text);
  // The tail first, from the end; then as much of the head as is left room for.
  std::size_t tailUsed = 0;
  std::size_t tailBegin = text.size();
  for (auto it = units.rbegin(); it != units.rend(); ++it) {
    if (tailUsed + it->columns > tailRoom) break;
    tailUsed += it->columns;
    tailBegin = it->begin;
  }
  std::size_t headUsed = 0;
  std::size_t headEnd = 0;
  for (const Unit& unit : units) {
    if (unit.begin >= tailBegin || headUsed + tailUsed + unit.columns > room) break;
    headUsed += unit.columns;
    headEnd = unit.begin + unit.size;
  }
  return std::string(text.substr(0, headEnd)) + std::string(ellipsis) +
         std::string(text.substr(tailBegin));
}

std::string PadToColumns(std::string text, std::size_t columns) {
  const std::size_t used = TerminalColumns(text);
  if (used < columns) text.append(columns - used, ' ');
  return text;
}

}  // namespace selkin
