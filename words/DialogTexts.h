#pragma once

#include <array>
#include <cstddef>

namespace selkin {

// The window's own words, which the command line shows too where it tells the
// same things. Double blanks and the blank before the first line
// break of kNormalModeText are part of the texts.
inline constexpr const char* kDialogTitle = "Orvane Selkin Update";

// The steps that prepare the radio, as the confirmation lists them. The command
// line shows them too, with its own closing line.
inline constexpr char kPreparationSteps[] =
    "To rewrite Firmware:\n\n"
    "1. Remove the power supply cable from the Selkin.\n"
    "2. Remove the top cover of the Selkin.\n"
    "3. Turn the switch (S201) ON.\n"
    "4. Connect the RS-232C cable to the Selkin.\n"
    "5. Reconnect the power supply cable to the Selkin.";

namespace detail {
// Two texts joined at compile time, so that each is written once.
template <std::size_t A, std::size_t B>
constexpr std::array<char, A + B - 1> JoinTexts(const char (&a)[A], const char (&b)[B]) {
  std::array<char, A + B - 1> joined{};
  for (std::size_t i = 0; i + 1 < A; ++i) joined[i] = a[i];
  for (std::size_t i = 0; i < B; ++i) joined[A - 1 + i] = b[i];
  return joined;
}
inline constexpr auto kConfirmTextChars =
    JoinTexts(kPreparationSteps, "\n\nWhen you are ready, click OK to start writing the firmware.");
}  // namespace detail

inline constexpr const char* kConfirmText = detail::kConfirmTextChars.data();

// Shown before kConfirmText when this build carries stand-in data and the port
// may lead to a real radio.
inline constexpr const char* kStandInWarningText =
    "This copy of Selkin Update carries stand-in data, not the Selkin's firmware.\n"
    "Writing it to the Selkin will not make a working radio.\n\n"
    "Do you want to go on?";

inline constexpr const char* kNoPortText = "There are no serial ports available.";

// Shown when the engine refuses to start (no rate to use, for one): the dialog
// then ends, and without a word the user could not tell why it vanished.
inline constexpr const char* kStartRefusedText =
    "The update could not be started.\nCheck the port and the rate, then start the program again.";

inline constexpr const char* kCompletedText = "Completed!  The firmware has been updated.";

inline constexpr const char* kNormalModeText =
    "To return the Selkin to normal mode: \n\n"
    "1. Remove the power supply cable from the Selkin.\n"
    "2. Remove the RS-232C cable from the Selkin.\n"
    "3. Turn the switch (S201) OFF.\n"
    "4. Reattach the top cover of the Selkin.\n"
    "5. Reconnect the power supply cable to the Selkin.\n"
    "6. Execute the FULL RESET of the Selkin.";

// The about item of the window menu (the ampersand marks its mnemonic). When
// empty, the menu gets neither the item nor the separator above it.
inline constexpr const char* kAboutMenuText = "Selkin Update Version information(&A)...";

// The window menu's item after the about item: it opens the folder the
// update logs are in.
inline constexpr const char* kShowLogsMenuText = "Show Update Logs...";

// What that item says when it cannot open the folder, each followed by the
// reason and a full stop; kLogFolderNotOpenedText then names the folder.
inline constexpr const char* kLogFolderUnknownText = "The folder of the update logs is not known: ";
inline constexpr const char* kLogFolderNotMadeText =
    "The folder of the update logs could not be made: ";
inline constexpr const char* kLogFolderNotOpenedText =
    "The folder of the update logs could not be opened: ";
inline constexpr const char* kLogFolderIsText = "The logs are in:\n";

// The log's note when the program was asked to end mid-update; followed by
// what asked (a signal's name, the session's end) and a full stop.
inline constexpr const char* kEndRequestedNote =
    "The program was asked to end, so the update was cancelled: ";

// What asked, in that note, when Windows' session ends.
inline constexpr const char* kSessionEndWhy = "the session is ending";

// Why the session may not end while an update runs (Windows shows it with the
// program's name when someone shuts down or logs off).
inline constexpr const char* kSessionEndHeldText =
    "The radio's firmware is being written. Stopping now would leave the radio without "
    "working firmware.";

inline constexpr const char* kAboutTitle = "Selkin Update Version information";
// Followed by the version number.
inline constexpr const char* kAboutVersionLead = "Orvane Selkin Update Version ";

}  // namespace selkin
