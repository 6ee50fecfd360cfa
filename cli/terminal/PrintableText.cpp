#include "cli/terminal/PrintableText.h"

#include <atomic>

#include "cli/terminal/TerminalText.h"

namespace selkin {
namespace {

std::atomic<ShownCharset> g_shown{ShownCharset::kAscii};

// Characters that show nothing themselves but reorder or hide what is around
// them (bidirectional embeddings, overrides and isolates, zero-width marks):
// in a name they could make a message read otherwise than it says.
bool IsHiddenFormatCharacter(char32_t character) {
  return (character >= 0x200B && character <= 0x200F) ||
         (character >= 0x202A && character <= 0x202E) ||
         (character >= 0x2060 && character <= 0x2069) || character == 0xFEFF;
}

void Escape(std::string& shown, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0x0F];
  }
}

}  // namespace

std::string PrintableText(std::string_view text, ShownCharset charset) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      shown += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else if (char32_t character = 0; charset == ShownCharset::kUtf8 && byte >= 0x80) {
      const std::size_t length = Utf8SequenceAt(text, at, character);
      if (length == 0) {
        Escape(shown, text.substr(at, 1));
        ++at;
        continue;
      }
      // The C1 controls: as a terminal takes them, as good as an ESC.
      if (character < 0xA0 || IsHiddenFormatCharacter(character)) {
        Escape(shown, text.substr(at, length));
      } else {
        shown += text.substr(at, length);
      }
      at += length;
      continue;
    } else {
      Escape(shown, text.substr(at, 1));
    }
    ++at;
  }
  return shown;
}

std::string PrintableText(std::string_view text) {
  return PrintableText(text, g_shown.load());
}

void SetShownCharset(ShownCharset charset) {
  g_shown = charset;
}

}  // namespace selkin
