/*
 * Builds fault descriptions and converts stages and reply points to and from their text names.
 * Each factory starts from a default Fault and sets only the fields its kind uses, so the rest
 * keep their defaults and faults made with equal arguments compare equal. Both directions of the
 * name conversion share one table per enum, so a name that is printed also parses back.
 */
#include "sim/RadioOptions.h"

#include <utility>

namespace selkin::sim {
namespace {

// Indexed by the enum's numeric value, so the order must follow Stage exactly. A missing entry
// would still compile and leave an empty name at the end.
constexpr std::string_view kStageNames[kStageCount] = {
    "matching",          "sync",         "boot-size",
    "boot-upload",       "unit-inquiry", "device-select",
    "new-rate",          "rate-confirm", "enter-programming",
    "transition-upload", "transition",   "selection-upload",
    "programming",       "verify",       "failed"};

// Names are separate from the stage names: "transition" here is kTransitionUpload (9), but as a
// stage it is kTransition (10).
constexpr std::string_view kReplyPointNames[kReplyPointCount] = {
    "match",          "sync",  "echo",       "boot-done",         "unit", "device",    "rate",
    "confirm",        "enter", "transition", "transition-status", "area", "selection", "block",
    "program-status", "end",   "read",       "verify-status"};

}  // namespace

Fault Fault::Error(ReplyPoint at, std::uint8_t code, std::uint32_t occurrence) {
  Fault f;
  f.kind = FaultKind::kError;
  f.at = at;
  f.code = code;
  f.occurrence = occurrence;
  return f;
}

Fault Fault::Replace(ReplyPoint at, std::vector<std::uint8_t> bytes, std::uint32_t occurrence) {
  Fault f;
  f.kind = FaultKind::kReplace;
  f.at = at;
  f.bytes = std::move(bytes);
  f.occurrence = occurrence;
  return f;
}

Fault Fault::BadChecksum(ReplyPoint at, std::uint32_t occurrence) {
  Fault f;
  f.kind = FaultKind::kBadChecksum;
  f.at = at;
  f.occurrence = occurrence;
  return f;
}

// Both parameters are std::uint32_t, so swapped arguments compile silently: the occurrence comes
// first.
Fault Fault::ReadLength(std::uint32_t readOccurrence, std::uint32_t length) {
  Fault f;
  f.kind = FaultKind::kReadLength;
  f.at = ReplyPoint::kRead;
  f.occurrence = readOccurrence;
  f.length = length;
  return f;
}

Fault Fault::Truncate(ReplyPoint at, std::uint32_t occurrence) {
  Fault f;
  f.kind = FaultKind::kTruncate;
  f.at = at;
  f.occurrence = occurrence;
  return f;
}

Fault Fault::Delay(ReplyPoint at, std::chrono::milliseconds delay, std::uint32_t occurrence) {
  Fault f;
  f.kind = FaultKind::kDelay;
  f.at = at;
  f.delay = delay;
  f.occurrence = occurrence;
  return f;
}

std::string_view StageName(Stage stage) {
  const auto i = static_cast<int>(stage);
  // The underlying type is unsigned, so the upper bound is enough.
  return i < kStageCount ? kStageNames[i] : "?";
}

std::string_view ReplyPointName(ReplyPoint point) {
  const auto i = static_cast<int>(point);
  return i < kReplyPointCount ? kReplyPointNames[i] : "?";
}

std::optional<Stage> StageFromName(std::string_view name) {
  for (int i = 0; i < kStageCount; ++i) {
    if (kStageNames[i] == name) return static_cast<Stage>(i);
  }
  // Matching is exact and case-sensitive; the "?" placeholder also ends here.
  return std::nullopt;
}

std::optional<ReplyPoint> ReplyPointFromName(std::string_view name) {
  for (int i = 0; i < kReplyPointCount; ++i) {
    if (kReplyPointNames[i] == name) return static_cast<ReplyPoint>(i);
  }
  return std::nullopt;
}

}  // namespace selkin::sim
