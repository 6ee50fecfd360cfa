#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QUrl>

class QTextBrowser;

namespace selkin {

// The built-in help document, a Qt resource; never looked for on disk.
inline constexpr const char* kHelpStartPage = "qrc:/help/index.html";

// A top-level window showing the help document, owned by no dialog. It stays
// usable while the program's dialog runs modally (that dialog blocks only
// itself and its boxes, never this window), takes the focus when it opens and
// closes with Esc, its Close button or its title bar; the focus then goes
// back to the window it came from.
class HelpWindow final : public QMainWindow {
  Q_OBJECT
 public:
  HelpWindow();

  void ShowStartPage();
  QUrl Source() const;
  // The window that had the focus when help was asked for, which gets it
  // back when this one closes; null for none.
  void ReturnFocusTo(QWidget* window);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QTextBrowser* browser_;
  QPointer<QWidget> returnTo_;
};

// Opens the help at its start page in a window that no dialog owns, or brings
// the open one forward at its start page, with the focus in it. Returns that
// window.
HelpWindow* DisplayHelpTopic();

// Closes every help window the process opened.
void CloseAllHelpWindows();

}  // namespace selkin
