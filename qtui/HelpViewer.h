#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace selkin {

// The built-in help document, a Qt resource; never looked for on disk.
inline constexpr const char* kHelpStartPage = "qrc:/help/index.html";

// A top-level window showing the help document.
class HelpWindow final : public QWidget {
  Q_OBJECT
 public:
  HelpWindow();

  void ShowStartPage();
  QUrl Source() const;

 private:
  QTextBrowser* browser_;
};

// Opens the help at its start page in a window that no dialog owns, or brings
// the open one forward at its start page. Returns that window.
HelpWindow* DisplayHelpTopic();

// Closes every help window the process opened.
void CloseAllHelpWindows();

}  // namespace selkin
