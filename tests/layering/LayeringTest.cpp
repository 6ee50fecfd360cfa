// Each folder is one layer and includes only the layers below it.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "IncludeRules.h"

namespace selkin::test {
namespace {

namespace fs = std::filesystem;

// Runs on the real source tree, whose root the build passes in as SELKIN_SOURCE_DIR. A new
// top-level folder with C++ files fails here too until it has a rule.
TEST(LayeringTest, EveryFolderIncludesOnlyWhatItMayUse) {
  const std::vector<std::string> violations = LayeringViolations(SELKIN_SOURCE_DIR);
  EXPECT_TRUE(violations.empty()) << ::testing::PrintToString(violations);
}

// A small tree with one file per kind of include shows what the check catches.
class LayeringFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "selkin-layering-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs a writable buffer, and pattern names the
    // real folder only after the call. root_ is set after that check, so TearDown removes nothing
    // when the folder could not be made.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // check reads it.
    std::ofstream(root_ / path) << text;
  }

  fs::path root_;
};

TEST_F(LayeringFixture, ReportsEachForbiddenIncludeAndNothingElse) {
  Write("serial/Driver.cpp", "#include \"serial/Driver.h\"\n#include <termios.h>\n");
  Write("serial/Bad.cpp", "#include <vector>\n  #  include \"engine/FlashWriter.h\"\n");
  // A name without a slash means the including file's own folder, here engine/Local.h.
  Write("engine/Steps.cpp", "#include \"serial/SerialDriver.h\"\n#include \"Local.h\"\n");
  // The top-level folder decides the layer, so a file in engine/tools/ is held to engine's rules.
  Write("engine/tools/Tool.cpp", "#include \"qtui/UpdateDlg.h\"\n");
  Write("engine/Relative.cpp", "#include \"../cli/FlashRun.h\"\n");
  Write("sim/Model.cpp", "#include \"serial/PortTables.h\"\n#include \"serial/Posix.h\"\n");
  Write("cli/main.cpp", "#include \"sim/PtyRadioServer.h\"\n#include <QString>\n");
  Write("qtui/Dlg.cpp", "#include <QDialog>\n#include \"engine/FlashWriter.h\"\n");
  Write("qtui/View.cpp", "#include \"dialog/DialogView.h\"\n");
  Write("dialog/Core.cpp",
        "#include \"engine/FlashWriter.h\"\n#include <QString>\n#include \"qtui/Dlg.h\"\n");
  Write("cli/Texts.cpp", "#include \"words/DialogTexts.h\"\n#include \"dialog/Core.h\"\n");
  Write("qtui/DemoMain.cpp", "#include \"sim/PtyRadioServer.h\"\n");
  Write("qtui/Other.cpp", "#include \"sim/PtyRadioServer.h\"\n");
  Write("tests/AnyTest.cpp", "#include \"qtui/UpdateDlg.h\"\n#include <QTest>\n");
  // Has no include at all, and is reported because its folder has no rule.
  Write("newlayer/Thing.cpp", "int x;\n");

  // The order counts: folders sorted by name, then files by path, then lines. Capitals sort before
  // small letters, so Texts.cpp precedes main.cpp.
  const std::vector<std::string> expected = {
      "cli/Texts.cpp:2: includes dialog/Core.h, which cli/ may not use",
      "cli/main.cpp:2: includes QString, which cli/ may not use",
      "dialog/Core.cpp:2: includes QString, which dialog/ may not use",
      "dialog/Core.cpp:3: includes qtui/Dlg.h, which dialog/ may not use",
      "engine/Relative.cpp:1: includes ../cli/FlashRun.h, which engine/ may not use",
      "engine/tools/Tool.cpp:1: includes qtui/UpdateDlg.h, which engine/ may not use",
      "newlayer/: holds C++ files but has no layering rule",
      "qtui/Other.cpp:1: includes sim/PtyRadioServer.h, which qtui/ may not use",
      "serial/Bad.cpp:2: includes engine/FlashWriter.h, which serial/ may not use",
      "sim/Model.cpp:2: includes serial/Posix.h, which sim/ may not use",
  };
  EXPECT_EQ(LayeringViolations(root_), expected);
}

}  // namespace
}  // namespace selkin::test
