// The command line cannot link the window's Qt library, so it carries its own
// copy of the window's words; these checks keep the two copies identical.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli/OutcomeText.h"
#include "cli/ProgressLine.h"
#include "ui/DialogTexts.h"
#include "ui/PhaseTexts.h"
#include "ui/ResultMessages.h"

namespace selkin {
namespace {

TEST(SharedWords, ResultMessagesAgreeForEveryCode) {
  for (int code = -2; code <= 0x1FF; ++code) {
    EXPECT_STREQ(OutcomeMessage(code), ResultMessageFor(code)) << "code " << code;
  }
}

TEST(SharedWords, PhaseTextsAgree) {
  for (int phase = -2; phase <= 5; ++phase) {
    const auto id = static_cast<std::int16_t>(phase);
    EXPECT_STREQ(PhaseCaption(id), PhaseTextFor(id)) << "phase " << phase;
  }
}

TEST(SharedWords, SuccessAndPreparationTextsAgree) {
  EXPECT_STREQ(SuccessText(), kCompletedText);
  EXPECT_STREQ(ReturnToNormalText(), kNormalModeText);
  // The terminal asks for Enter instead of the OK button; the steps are the window's.
  const std::string confirmation = kConfirmText;
  EXPECT_EQ(confirmation.rfind(PreparationText(), 0), 0u) << PreparationText();
}

}  // namespace
}  // namespace selkin
