#pragma once

namespace selkin {

// The main window's own words. Double blanks and the blank before the first line
// break of kNormalModeText are part of the texts.
inline constexpr const char* kDialogTitle = "Orvane Selkin Update";

inline constexpr const char* kConfirmText =
    "To rewrite Firmware:\n\n"
    "1. Remove the power supply cable from the Selkin.\n"
    "2. Remove the top cover of the Selkin.\n"
    "3. Turn the switch (S201) ON.\n"
    "4. Connect the RS-232C cable to the Selkin.\n"
    "5. Reconnect the power supply cable to the Selkin.\n\n"
    "When you are ready, click OK to start writing the firmware.";

// Shown before kConfirmText when this build carries stand-in data and the port
// may lead to a real radio.
inline constexpr const char* kStandInWarningText =
    "This copy of Selkin Update carries stand-in data, not the Selkin's firmware.\n"
    "Writing it to the Selkin will not make a working radio.\n\n"
    "Do you want to go on?";

inline constexpr const char* kNoPortText = "There are no serial ports available.";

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

inline constexpr const char* kAboutTitle = "Selkin Update Version information";
// Followed by the version number.
inline constexpr const char* kAboutVersionLead = "Orvane Selkin Update Version ";

}  // namespace selkin
