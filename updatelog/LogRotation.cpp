#include "updatelog/LogRotation.h"

#include <algorithm>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "updatelog/LogNaming.h"

namespace selkin {

namespace fs = std::filesystem;

namespace {

// As UTF-8, which never throws for a name the narrow code page cannot hold.
std::string NameOf(const fs::path& path) {
  const std::u8string name = path.filename().u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace

void KeepNewestLogs(const fs::path& folder, const fs::path& written, std::size_t keep) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  const std::string writtenName = NameOf(written);
  std::vector<std::string> others;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const std::string name = NameOf(it->path());
    if (name == writtenName || !IsUpdateLogName(name)) continue;
    // A link or a folder that merely looks like a log is not one of ours.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    others.push_back(name);
  }
  // `written` takes one of the places.
  const std::size_t othersKept = keep > 0 ? keep - 1 : 0;
  if (others.size() <= othersKept) return;
  std::sort(others.begin(), others.end(), std::greater<>());
  for (std::size_t i = othersKept; i < others.size(); ++i) fs::remove(folder / others[i], ec);
}

}  // namespace selkin
