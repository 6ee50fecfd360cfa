#pragma once

#include <string>

#include "winui/Win32Ui.h"

namespace selkin::winui {

// The HTML Help viewer, bound when first needed: HtmlHelpA from the HTML Help
// control (hhctrl.ocx) in the system folder, so that neither a missing control
// nor one planted beside the program or in the current folder comes into play.
class HtmlHelpViewer {
 public:
  enum class Outcome { kOpened, kNoViewer, kNoFile };

  HtmlHelpViewer() = default;
  // Closes every help window, then lets the control go.
  ~HtmlHelpViewer();
  HtmlHelpViewer(const HtmlHelpViewer&) = delete;
  HtmlHelpViewer& operator=(const HtmlHelpViewer&) = delete;

  // Opens `file` at its default topic, in a help window the dialog does not
  // own. Nothing is opened when the file or the viewer is missing, or when
  // `file` is not a full path.
  Outcome DisplayTopic(const std::string& file);
  // Closes every help window of the process; nothing when none was opened.
  void CloseAll();

 private:
  using HtmlHelpFunction = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);

  bool Bind();

  HMODULE module_ = nullptr;
  HtmlHelpFunction htmlHelp_ = nullptr;
};

}  // namespace selkin::winui
