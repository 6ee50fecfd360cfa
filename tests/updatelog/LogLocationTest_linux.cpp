#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "updatelog/LogLocation.h"

namespace selkin::test {
namespace {

namespace fs = std::filesystem;

struct LocationCase {
  const char* name;
  std::map<std::string, std::string> environment;
  std::optional<std::string> accountHome;
  std::optional<std::string> folder;  // nothing: no folder can be known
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
  sources.account = [home = c.accountHome]() -> std::optional<fs::path> {
    if (!home) return std::nullopt;
    return fs::path(*home);
  };
  return sources;
}

class DefaultLogFolderTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(DefaultLogFolderTest, FollowsTheStateFolderRules) {
  const LocationCase& c = GetParam();
  std::string error;
  const std::optional<fs::path> folder = DefaultLogFolder(Sources(c), error);
  if (c.folder) {
    ASSERT_TRUE(folder.has_value()) << error;
    EXPECT_EQ(folder->string(), *c.folder);
  } else {
    EXPECT_FALSE(folder.has_value());
    EXPECT_NE(error, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DefaultLogFolderTest,
    ::testing::Values(
        LocationCase{"state_home_set",
                     {{"XDG_STATE_HOME", "/srv/state"}, {"HOME", "/home/ana"}},
                     "/home/pw",
                     "/srv/state/selkin-update/logs"},
        LocationCase{"state_home_unset",
                     {{"HOME", "/home/ana"}},
                     "/home/pw",
                     "/home/ana/.local/state/selkin-update/logs"},
        LocationCase{"state_home_empty",
                     {{"XDG_STATE_HOME", ""}, {"HOME", "/home/ana"}},
                     "/home/pw",
                     "/home/ana/.local/state/selkin-update/logs"},
        LocationCase{"state_home_relative",
                     {{"XDG_STATE_HOME", "state"}, {"HOME", "/home/ana"}},
                     "/home/pw",
                     "/home/ana/.local/state/selkin-update/logs"},
        LocationCase{"home_unset", {}, "/home/pw", "/home/pw/.local/state/selkin-update/logs"},
        LocationCase{"home_relative",
                     {{"HOME", "ana"}},
                     "/home/pw",
                     "/home/pw/.local/state/selkin-update/logs"},
        LocationCase{"no_home_at_all", {{"XDG_STATE_HOME", "rel"}}, std::nullopt, std::nullopt},
        LocationCase{"account_home_relative", {}, "pw", std::nullopt}),
    [](const ::testing::TestParamInfo<LocationCase>& row) { return std::string(row.param.name); });

// The system's own sources read the real environment and account.
TEST(SystemLogFolderSourcesTest, ReadTheEnvironmentAndTheAccount) {
  const LogFolderSources sources = SystemLogFolderSources();
  EXPECT_FALSE(sources.environment("SELKIN_SURELY_UNSET_VARIABLE").has_value());
  const std::optional<fs::path> path = sources.environment("PATH");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->string(), std::getenv("PATH"));
  const std::optional<fs::path> home = sources.account();
  ASSERT_TRUE(home.has_value()) << "this user has no home in the account database";
  EXPECT_TRUE(home->is_absolute());
}

}  // namespace
}  // namespace selkin::test
