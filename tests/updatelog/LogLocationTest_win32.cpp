#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "updatelog/LogLocation.h"

namespace selkin::test {
namespace {

namespace fs = std::filesystem;

struct LocationCase {
  const char* name;
  std::map<std::string, std::wstring> environment;
  std::optional<std::wstring> knownFolder;
  std::optional<std::wstring> folder;  // nothing: no folder can be known
};
void PrintTo(const LocationCase& c, std::ostream* os) {
  *os << c.name;
}

LogFolderSources Sources(const LocationCase& c) {
  LogFolderSources sources;
  sources.environment = [env = c.environment](const char* name) -> std::optional<fs::path> {
    const auto it = env.find(name);
    if (it == env.end() || it->second.empty()) return std::nullopt;
    return fs::path(it->second);
  };
  sources.account = [known = c.knownFolder]() -> std::optional<fs::path> {
    if (!known) return std::nullopt;
    return fs::path(*known);
  };
  return sources;
}

class DefaultLogFolderTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(DefaultLogFolderTest, IsTheLocalApplicationDataFolder) {
  const LocationCase& c = GetParam();
  std::string error;
  const std::optional<fs::path> folder = DefaultLogFolder(Sources(c), error);
  if (c.folder) {
    ASSERT_TRUE(folder.has_value()) << error;
    EXPECT_EQ(folder->wstring(), *c.folder);
  } else {
    EXPECT_FALSE(folder.has_value());
    EXPECT_NE(error, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DefaultLogFolderTest,
    ::testing::Values(LocationCase{"known_folder",
                                   {{"LOCALAPPDATA", L"D:\\elsewhere"}},
                                   L"C:\\Users\\ana\\AppData\\Local",
                                   L"C:\\Users\\ana\\AppData\\Local\\Selkin Update\\logs"},
                      LocationCase{"environment_when_no_known_folder",
                                   {{"LOCALAPPDATA", L"D:\\Local"}},
                                   std::nullopt,
                                   L"D:\\Local\\Selkin Update\\logs"},
                      LocationCase{"non_ascii_user",
                                   {},
                                   L"C:\\Users\\J\u00F6rg\\AppData\\Local",
                                   L"C:\\Users\\J\u00F6rg\\AppData\\Local\\Selkin Update\\logs"},
                      LocationCase{"relative_environment",
                                   {{"LOCALAPPDATA", L"Local"}},
                                   std::nullopt,
                                   std::nullopt},
                      LocationCase{"nothing", {}, std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<LocationCase>& row) { return std::string(row.param.name); });

// The real known folder, as Windows (here Wine) gives it.
TEST(SystemLogFolderSourcesTest, FindTheLocalApplicationDataFolder) {
  std::string error;
  const std::optional<fs::path> folder = DefaultLogFolder(SystemLogFolderSources(), error);
  ASSERT_TRUE(folder.has_value()) << error;
  EXPECT_TRUE(folder->is_absolute());
  EXPECT_EQ(folder->filename().wstring(), L"logs");
  EXPECT_EQ(folder->parent_path().filename().wstring(), L"Selkin Update");
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  if (local != nullptr) {
    EXPECT_EQ(folder->parent_path().parent_path(), fs::path(local));
  }
}

}  // namespace
}  // namespace selkin::test
