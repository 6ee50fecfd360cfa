// The dialogs' layouts, which both windows are built from: whole (every id
// once, inside its dialog, one default button), opening in the state the
// dialog's logic calls Idle, and written out as a resource script only whole.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <span>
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

// The keyboard's way through the main dialog is its buttons, then its lists:
// the static texts placed before the lists to name them are no tab stops.
TEST(DialogLayoutTest, TabOrderIsTheButtonsThenTheLists) {
  std::vector<int> tabStops;
  for (const DialogControl& control : kUpdateDialogLayout.controls) {
    if ((control.styles & kStyleTabStop) != 0) tabStops.push_back(control.id);
  }
  EXPECT_EQ(tabStops, (std::vector<int>{IDC_BTN_UPDATE, IDC_BTN_CANCEL, IDC_BTN_HELP, IDOK,
                                        IDC_PORT_LIST, IDC_RATE_LIST}));
}

// What a screen reader names each control of the main dialog by, and the key
// that reaches it: each list its label's words, which stand right before it
// and carry a mnemonic; the progress bar the phase text.
TEST(DialogLayoutTest, ControlsWithoutWordsAreNamedByTheTextBeforeThem) {
  const struct {
    int id;
    int labelId;
    const char* label;
    char mnemonic;
  } named[] = {{IDC_PORT_LIST, IDC_STATIC, "Com &Port:", 'P'},
               {IDC_RATE_LIST, IDC_STATIC, "&Baud Rate:", 'B'},
               {IDC_PROGRESS, IDC_PHASE_TEXT, "", '\0'}};
  const std::span<const DialogControl> controls = kUpdateDialogLayout.controls;
  for (const auto& row : named) {
    SCOPED_TRACE(row.label);
    const DialogControl* control = FindControl(kUpdateDialogLayout, row.id);
    ASSERT_NE(control, nullptr);
    const auto index = static_cast<std::size_t>(control - controls.data());
    const DialogControl* label = LabelOf(kUpdateDialogLayout, index);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label, &controls[index - 1]) << "the label stands right before its control";
    EXPECT_EQ(label->id, row.labelId);
    EXPECT_STREQ(label->text, row.label);
    EXPECT_EQ(MnemonicOf(label->text), row.mnemonic);
  }
  // Every control of either dialog has words of its own or a label, the icon
  // apart; no two mnemonics of a dialog share a key.
  for (const DialogLayout* layout : kDialogLayouts) {
    SCOPED_TRACE(layout->name);
    std::set<char> keys;
    for (std::size_t i = 0; i < layout->controls.size(); ++i) {
      const DialogControl& control = layout->controls[i];
      SCOPED_TRACE(control.name);
      if (IsNamedByALabel(control.kind)) {
        EXPECT_NE(LabelOf(*layout, i), nullptr);
      } else {
        EXPECT_EQ(LabelOf(*layout, i), nullptr);
      }
      const char key = MnemonicOf(control.text);
      if (key != '\0') {
        EXPECT_TRUE(keys.insert(static_cast<char>(std::toupper(key))).second) << key;
      }
    }
  }
}

// How a label is found, on a layout made to show each rule: the nearest
// static text before the control, past controls that only take the Tab key,
// but not past one that also starts a group; never an icon.
TEST(DialogLayoutTest, LabelIsTheNearestTextBeforeUnlessAGroupStartsFirst) {
  const DialogControl controls[] = {
      {IDC_STATIC, "label", ControlKind::TextLeft, "&Label:", {0, 0, 1, 1}, kStyleGroup},
      {1, "list", ControlKind::DropDownList, nullptr, {0, 0, 1, 1}, kStyleTabStop},
      {2, "button", ControlKind::PushButton, "B&utton", {0, 0, 1, 1}, kStyleTabStop},
      {3, "bar", ControlKind::ProgressBar, "", {0, 0, 1, 1}, 0},
      {4, "group", ControlKind::PushButton, "&Go", {0, 0, 1, 1}, kStyleTabStop | kStyleGroup},
      {5, "list after a group", ControlKind::DropDownList, nullptr, {0, 0, 1, 1}, kStyleTabStop},
      {IDC_STATIC, "icon", ControlKind::Icon, nullptr, {0, 0, 1, 1}, 0, IDR_MAINFRAME},
      {6, "list after an icon", ControlKind::DropDownList, nullptr, {0, 0, 1, 1}, kStyleTabStop},
  };
  DialogLayout layout = kAboutBoxLayout;
  layout.controls = controls;
  const DialogControl* none = nullptr;
  const DialogControl* expected[] = {none, &controls[0], none, &controls[0],
                                     none, none,         none, none};
  for (std::size_t i = 0; i < std::size(controls); ++i) {
    SCOPED_TRACE(controls[i].name);
    EXPECT_EQ(LabelOf(layout, i), expected[i]);
  }
  EXPECT_EQ(LabelOf(layout, std::size(controls)), none);

  const struct {
    const char* text;
    char key;
  } mnemonics[] = {{"&Update", 'U'}, {"Com &Port:", 'P'}, {"A && B", '\0'}, {"&&&x", 'x'},
                   {"x&", '\0'},     {"", '\0'},          {nullptr, '\0'}};
  for (const auto& row : mnemonics) {
    EXPECT_EQ(MnemonicOf(row.text), row.key) << (row.text != nullptr ? row.text : "(none)");
  }
}

// Records what the logic does to the controls when it enters Idle.
class IdleRecorder final : public DialogView, public WorkerChannel {
 public:
  int ShowMessageBox(const char*, const char*, unsigned) override { return IDOK; }
  void EnableControl(int id, bool on) override { enabled[id] = on; }
  void SetDefaultButton(int id) override { defaultButton = id; }
  void FocusControl(int) override {}
  int FocusedControl() const override { return 0; }
  void SetControlText(int id, const char*) override { texts.insert(id); }
  void AnnounceProgress(bool) override {}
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
  std::string OpenFolder(const std::filesystem::path&) override { return {}; }
  void EndDialog(int) override {}
  void CloseBoxes() override {}
  void HoldSessionEnd(bool) override {}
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
