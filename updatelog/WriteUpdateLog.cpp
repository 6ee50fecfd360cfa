/*
 * Formats a finished record and puts the text in a file. WriteUpdateLog chooses the way: a named
 * path is opened as given, while a given or default folder is searched for a free name and pruned
 * once the new log is complete. Failures that the file calls report come back as a LogOutcome
 * carrying a sentence for the user.
 */
#include "updatelog/WriteUpdateLog.h"

#include <system_error>

#include "updatelog/LogFile.h"
#include "updatelog/LogNaming.h"
#include "updatelog/LogRotation.h"
#include "updatelog/ReadableText.h"
#include "updatelog/SystemDescription.h"
#include "updatelog/UpdateLogText.h"

namespace selkin {

namespace fs = std::filesystem;

namespace {

// Names tried in a folder before giving up: a bench's ports in one second
// rarely need more than one or two.
constexpr int kMaxNameAttempts = 100;

// An empty `where` leaves out the place, for the case that no folder could be found at all.
LogOutcome NotWritten(const std::string& where, const std::string& reason) {
  LogOutcome outcome;
  outcome.kind = LogOutcome::Kind::kNotWritten;
  outcome.failure = "The update log could not be written";
  if (!where.empty()) outcome.failure += " to " + ReadableText(where);
  outcome.failure += ": " + ReadableText(reason) + ".";
  return outcome;
}

LogOutcome Written(fs::path path) {
  LogOutcome outcome;
  outcome.kind = LogOutcome::Kind::kWritten;
  outcome.path = std::move(path);
  return outcome;
}

LogOutcome WriteNamedFile(const std::string& text, const fs::path& path) {
  LogFile file;
  std::string error;
  // The first step to fail ends the chain and leaves its reason in `error`. Closing counts as a
  // step, so a log is reported as written only after it succeeded.
  if (!file.OpenNamed(path, error) || !file.Write(text, error) || !file.Close(error)) {
    return NotWritten(PathText(path), error);
  }
  return Written(path);
}

LogOutcome WriteInFolder(const std::string& text, const UpdateRecord& record,
                         const fs::path& folder, const LogSystem& system) {
  std::string error;
  if (!CreatePrivateFolders(folder, error)) return NotWritten(PathText(folder), error);
  const LocalTime started = system.localTime(record.started);
  const std::string port = record.header.bench ? SafePortName(record.header.port.label) : "";
  for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
    const fs::path path = folder / LogFileName(started, port, attempt);
    LogFile file;
    const LogFile::Created created = file.CreateNew(path, error);
    // Only a taken name leads to another try; a real failure would most likely meet the next name
    // too, so it ends the search with its reason.
    if (created == LogFile::Created::kExists) continue;
    if (created == LogFile::Created::kFailed) return NotWritten(PathText(path), error);
    if (!file.Write(text, error) || !file.Close(error)) {
      // Half a log would pass for a whole one; the file is ours, made just now.
      std::error_code ec;
      // The overload with an error code does not throw when removing fails, so the write's own
      // error is still the one reported.
      fs::remove(path, ec);
      return NotWritten(PathText(path), error);
    }
    // Comes after a successful close, so a log that failed costs no older one its place.
    KeepNewestLogs(folder, path);
    return Written(path);
  }
  return NotWritten(PathText(folder), "every name for this second is taken");
}

}  // namespace

std::string PathText(const fs::path& path) {
  // UTF-8 on every platform, where string() would use the narrow encoding on Windows; the char8_t
  // units are then copied one by one into a plain string.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

LogOutcome WriteUpdateLog(UpdateRecord record, const LogDestination& destination,
                          const LogSystem& system) {
  if (destination.kind == LogDestination::Kind::kNone) return {};
  // Must come before the formatting, which prints it.
  if (record.system.empty()) record.system = DescribeSystem();
  const std::string text = FormatUpdateLog(record, system.localTime);
  switch (destination.kind) {
    case LogDestination::Kind::kFile:
      return WriteNamedFile(text, destination.path);
    case LogDestination::Kind::kFolder:
      return WriteInFolder(text, record, destination.path, system);
    case LogDestination::Kind::kDefaultFolder: {
      std::string error;
      const std::optional<fs::path> folder = DefaultLogFolder(system.folders, error);
      if (!folder) return NotWritten("", error);
      return WriteInFolder(text, record, *folder, system);
    }
    case LogDestination::Kind::kNone:
      break;
  }
  return {};
}

}  // namespace selkin
