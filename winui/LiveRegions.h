#pragma once

#include <vector>

#include "winui/Win32Ui.h"

struct IAccPropServices;

namespace selkin::winui {

// Static texts whose new words a screen reader speaks when the window says
// they changed: polite live regions, as UI Automation calls them, marked
// through the accessibility property services of Windows (oleacc). Where those
// are missing (Wine, a system without them) the texts stay plain statics, and
// announcing them still tells every client that their names changed.
//
// Lives on the window's thread, from the window's start to its end.
class LiveRegions {
 public:
  LiveRegions();
  ~LiveRegions();
  LiveRegions(const LiveRegions&) = delete;
  LiveRegions& operator=(const LiveRegions&) = delete;

  // Makes `text` a polite live region, until Forget.
  void Mark(HWND text);
  // Takes the marks off, while the texts still exist.
  void Forget();

  // Tells clients that `control`'s name changed, and for a live region that
  // its words are to be spoken.
  static void Announce(HWND control);

 private:
  bool comStarted_ = false;
  IAccPropServices* services_ = nullptr;
  std::vector<HWND> marked_;
};

}  // namespace selkin::winui
