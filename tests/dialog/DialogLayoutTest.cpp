// The dialogs' layouts, which both windows are built from: whole (every id
// once, inside its dialog, one default button), opening in the state the
// dialog's logic calls Idle, and written out as a resource script only whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dialog/DialogLayout.h"
#include "dialog/DialogTemplateScript.h"
#include "dialog/DialogView.h"
#include "dialog/UpdateDialogCore.h"
#include "support/PortDoubles.h"

namespace selkin {
namespace {

bool IsButton(ControlKind kind) {
  return kind == ControlKind::PushButton || kind == ControlKind::DefPushButton;
}

bool IsText(ControlKind kind) {
  return kind == ControlKind::TextLeft || kind == ControlKind::TextCentre ||
         kind == ControlKind::TextRight;
}

TEST(DialogLayoutTest, EachLayoutIsWhole) {
  for (const DialogLayout* layout : kDialogLayouts) {
    SCOPED_TRACE(layout->name);
    std::set<int> ids;
    int defaultButtons = 0;
    for (const DialogControl& control : layout->controls) {
      SCOPED_TRACE(control.name);
      if (control.id != IDC_STATIC) {
        EXPECT_TRUE(ids.insert(control.id).second) << "id used twice";
      }
      EXPECT_GE(control.place.x, 0);
      EXPECT_GE(control.place.y, 0);
      EXPECT_GT(control.place.width, 0);
      EXPECT_GT(control.place.height, 0);
      EXPECT_LE(control.place.x + control.place.width, layout->width);
      // A list's height includes its dropped-down list, which may reach
      // beyond the dialog.
      if (control.kind != ControlKind::DropDownList) {
        EXPECT_LE(control.place.y + control.place.height, layout->height);
      }
      if (control.kind == ControlKind::DefPushButton) ++defaultButtons;
      // Only what takes keys is a tab stop.
      if ((control.styles & kStyleTabStop) != 0) {
        EXPECT_TRUE(IsButton(control.kind) || control.kind == ControlKind::DropDownList);
      }
      EXPECT_EQ(control.icon != 0, control.kind == ControlKind::Icon);
      EXPECT_EQ(control.text != nullptr,
                control.kind != ControlKind::Icon && control.kind != ControlKind::DropDownList);
    }
    EXPECT_EQ(defaultButtons, 1);
  }
}

// Records what the logic does to the controls when it enters Idle.
class IdleRecorder final : public DialogView, public WorkerChannel {
 public:
  int ShowMessageBox(const char*, const char*, unsigned) override { return IDOK; }
  void EnableControl(int id, bool on) override { enabled[id] = on; }
  void SetDefaultButton(int id) override { defaultButton = id; }
  void FocusControl(int) override {}
  void SetControlText(int id, const char*) override { texts.insert(id); }
  void SetProgressRange(int, int) override {}
  void SetProgressPos(int) override {}
  void SetListEntries(int, const std::vector<std::string>&, int) override {}
  int GetListSelection(int) const override { return -1; }
  void AppendMenuSeparator() override {}
  void AppendMenuItem(unsigned, const char*) override {}
  void EnableMenuCommand(unsigned, bool) override {}
  void ShowAboutBox() override {}
  std::string ShowHelp() override { return {}; }
  void CloseHelp() override {}
  void EndDialog(int) override {}
  // An Idle dialog starts no worker.
  WorkerChannel& Worker() override { return *this; }
  bool Arm(unsigned, unsigned) override { return false; }
  bool Stop(unsigned) override { return false; }
  bool Post(unsigned, std::intptr_t) override { return false; }

  std::map<int, bool> enabled;
  int defaultButton = 0;
  std::set<int> texts;
};

// The main dialog opens Idle as its layout has it: the logic's Idle enables
// and disables the controls the way the layout starts them, and its default
// button is the layout's.
TEST(DialogLayoutTest, MainDialogOpensInTheLogicsIdleState) {
  test::ProbeOnlyDriver driver(std::map<std::string, std::uint32_t>{});
  test::InstantSleeper sleeper;
  IdleRecorder view;
  UpdateDialogCore core(view, driver, std::make_unique<CFlashWriter>(driver, sleeper));
  core.ResetToIdle();

  ASSERT_FALSE(view.enabled.empty());
  for (const auto& [id, enabled] : view.enabled) {
    SCOPED_TRACE(id);
    const DialogControl* control = FindControl(kUpdateDialogLayout, id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ((control->styles & kStyleDisabled) == 0, enabled);
  }
  const DialogControl* defaultButton = FindControl(kUpdateDialogLayout, view.defaultButton);
  ASSERT_NE(defaultButton, nullptr);
  EXPECT_EQ(defaultButton->kind, ControlKind::DefPushButton);
  for (int id : view.texts) {
    SCOPED_TRACE(id);
    const DialogControl* control = FindControl(kUpdateDialogLayout, id);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(IsText(control->kind));
  }
}

// A style the script has no name for would be lost from the template without
// a word; the script is then not written at all.
TEST(DialogLayoutTest, ScriptRefusesAStyleItCannotName) {
  constexpr std::uint32_t kUnnamed = 0x00000400;
  const DialogControl controls[] = {
      {IDOK, "IDOK", ControlKind::PushButton, "OK", {1, 2, 3, 4}, kStyleTabStop | kUnnamed},
  };
  const DialogLayout withUnnamedControlStyle{
      .id = 1,
      .name = "TEST",
      .caption = "",
      .width = 10,
      .height = 10,
      .fontName = "MS Sans Serif",
      .fontPoints = 8,
      .styles = kStylePopup,
      .exStyles = 0,
      .controls = controls,
  };
  DialogLayout withUnnamedDialogStyle = withUnnamedControlStyle;
  withUnnamedDialogStyle.controls = {};
  withUnnamedDialogStyle.styles |= kUnnamed;

  for (const DialogLayout* layout :
       {&withUnnamedControlStyle, static_cast<const DialogLayout*>(&withUnnamedDialogStyle)}) {
    const DialogLayout* layouts[] = {&kAboutBoxLayout, layout};
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(WriteDialogTemplates(out, layouts, error));
    EXPECT_NE(error.find("0x400"), std::string::npos) << error;
    EXPECT_EQ(out.str(), "");
  }

  const DialogLayout* real[] = {&kUpdateDialogLayout, &kAboutBoxLayout};
  std::ostringstream out;
  std::string error;
  EXPECT_TRUE(WriteDialogTemplates(out, real, error)) << error;
}

}  // namespace
}  // namespace selkin
