/*
 * Builds a log's file name from its start time, port and attempt, and recognises such names again.
 * LogFileName and IsUpdateLogName share the extension but not the stamp, which is a format in one
 * and kStampShape in the other; they must change together, or new logs would not be recognised.
 */
#include "updatelog/LogNaming.h"

#include <cstdio>

namespace selkin {
namespace {

constexpr std::size_t kMaxPortNameLength = 64;
constexpr std::string_view kExtension = ".log";
// "2027-01-05_14-03-22": digits, except these.
constexpr std::string_view kStampShape = "dddd-dd-dd_dd-dd-dd";

// Plain ASCII ranges, so the answer does not depend on the locale, and the bytes of other scripts
// are refused.
bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

}  // namespace

std::string SafePortName(std::string_view port) {
  // Both slashes count on every system. A name that ends in one, such as "/dev/", leaves nothing
  // and becomes "port" below.
  const std::size_t slash = port.find_last_of("/\\");
  if (slash != std::string_view::npos) port.remove_prefix(slash + 1);
  std::string safe;
  for (const char c : port) {
    if (safe.size() == kMaxPortNameLength) break;
    // Works by bytes: a letter of two UTF-8 bytes becomes "__".
    safe += IsNameCharacter(c) ? c : '_';
  }
  // Only dots would read as a folder's own names to anyone who splits the name.
  if (safe.find_first_not_of('.') == std::string::npos) return "port";
  return safe;
}

std::string LogFileName(const LocalTime& t, std::string_view safePort, int attempt) {
  char stamp[40];
  // Zero-filled with the largest unit first, so that sorting names as text sorts them by time.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  std::string name = stamp;
  if (!safePort.empty()) {
    name += '_';
    name += safePort;
  }
  // The first attempt carries no number; the second gives "2027-01-05_14-03-22_COM5-2.log".
  if (attempt > 1) {
    // Piece by piece: GCC 12 warns wrongly (-Wrestrict) on "-" + string.
    name += '-';
    name += std::to_string(attempt);
  }
  name += kExtension;
  return name;
}

bool IsUpdateLogName(std::string_view name) {
  // Nothing under 19 + 4 = 23 characters can match, and the indexing and substr below rely on
  // that.
  if (name.size() < kStampShape.size() + kExtension.size()) return false;
  for (std::size_t i = 0; i < kStampShape.size(); ++i) {
    const char c = name[i];
    if (kStampShape[i] == 'd' ? (c < '0' || c > '9') : c != kStampShape[i]) return false;
  }
  if (name.substr(name.size() - kExtension.size()) != kExtension) return false;
  const std::string_view rest =
      name.substr(kStampShape.size(), name.size() - kStampShape.size() - kExtension.size());
  if (rest.empty()) return true;
  if (rest.front() != '_' && rest.front() != '-') return false;
  for (const char c : rest) {
    if (!IsNameCharacter(c)) return false;
  }
  return true;
}

}  // namespace selkin
