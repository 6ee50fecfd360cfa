#pragma once

#include <cstddef>
#include <filesystem>

namespace selkin {

inline constexpr std::size_t kKeptLogs = 50;

// Removes the oldest update logs in `folder` beyond the newest `keep`, `written`
// (the log just written) always among those kept, whatever its name says of its
// time. Only regular files whose names IsUpdateLogName accepts count and are
// ever removed; their names give their order, as they start with the time.
// Nothing else in the folder is touched, and a log that cannot be removed
// (gone already, or held) is left.
void KeepNewestLogs(const std::filesystem::path& folder, const std::filesystem::path& written,
                    std::size_t keep = kKeptLogs);

}  // namespace selkin
