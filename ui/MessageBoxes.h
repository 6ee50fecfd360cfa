#pragma once

#include <QString>

class QWidget;

namespace selkin {

// Answers of a box, as the window's handlers compare them.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Buttons (low nibble) and icon (next nibble) of a box.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_TYPEMASK = 0x0F;
inline constexpr unsigned MB_ICONMASK = 0xF0;
// With MB_YESNO: No is the default button, taken by Enter.
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;

// Every message the window shows goes through one of these, so that tests can
// read the texts and icons and give the answers.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;

  // Shows `text` in a box titled `caption` over `owner` and returns once the user
  // has closed it: IDOK for OK, IDCANCEL for Cancel or a box closed otherwise;
  // with MB_YESNO, IDYES for Yes and IDNO for No or a box closed otherwise.
  virtual int Show(QWidget* owner, const QString& text, const QString& caption, unsigned type) = 0;
};

// Modal QMessageBox windows owned by `owner`.
class ModalMessageBoxes final : public MessageBoxes {
 public:
  int Show(QWidget* owner, const QString& text, const QString& caption, unsigned type) override;
};

}  // namespace selkin
