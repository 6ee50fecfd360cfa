// Where the window looks for its help file: beside the program, never in the
// current folder.
#include "winui/HelpFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "winui/HtmlHelpViewer.h"

namespace selkin::winui {
namespace {

struct PathCase {
  const char* program;
  const char* help;
};

class HelpFileBesideTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(HelpFileBesideTest, NamesTheFileInTheProgramsFolder) {
  EXPECT_EQ(HelpFileBeside(GetParam().program), GetParam().help);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HelpFileBesideTest,
    ::testing::Values(PathCase{"C:\\Program Files\\Selkin Update\\selkin-update.exe",
                               "C:\\Program Files\\Selkin Update\\Selkin_e.chm"},
                      PathCase{"\\\\server\\share\\tools\\selkin-update.exe",
                               "\\\\server\\share\\tools\\Selkin_e.chm"},
                      PathCase{"C:\\selkin-update.exe", "C:\\Selkin_e.chm"},
                      // No folder: nothing, rather than the current folder's file.
                      PathCase{"selkin-update.exe", ""}, PathCase{"", ""}));

std::string Folder(const std::string& path) {
  return path.substr(0, path.find_last_of('\\') + 1);
}

std::string ModulePath() {
  std::vector<char> path(32768, '\0');
  const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  return std::string(path.data(), length);
}

TEST(HelpFileTest, PlantedFileInTheCurrentFolderIsNotTheOneOpened) {
  // A folder of its own, made current, with a help file planted in it.
  char temp[MAX_PATH] = {};
  ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0U);
  const std::string folder =
      std::string(temp) + "selkin-help-" + std::to_string(GetCurrentProcessId()) + "\\";
  ASSERT_NE(CreateDirectoryA(folder.c_str(), nullptr), FALSE);
  const std::string planted = folder + kHelpFileName;
  const HANDLE file = CreateFileA(planted.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, win32::InvalidHandle());
  CloseHandle(file);
  char before[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, before);
  ASSERT_NE(SetCurrentDirectoryA(folder.c_str()), FALSE);

  const std::string help = ProgramHelpFile();
  // The test program's folder holds no help file: the viewer is never asked;
  // nor is it for the bare name, which the current folder would answer.
  HtmlHelpViewer viewer;
  const HtmlHelpViewer::Outcome outcome = viewer.DisplayTopic(help);
  const HtmlHelpViewer::Outcome bareName = viewer.DisplayTopic(kHelpFileName);

  SetCurrentDirectoryA(before);
  DeleteFileA(planted.c_str());
  RemoveDirectoryA(folder.c_str());

  EXPECT_EQ(help, Folder(ModulePath()) + kHelpFileName);
  EXPECT_NE(Folder(help), folder);
  EXPECT_EQ(outcome, HtmlHelpViewer::Outcome::kNoFile);
  EXPECT_EQ(bareName, HtmlHelpViewer::Outcome::kNoFile);
}

}  // namespace
}  // namespace selkin::winui
