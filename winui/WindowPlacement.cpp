/*
 * Measures the window, picks a rectangle to centre on, clamps the result and moves the window
 * without resizing or activating it.
 */
#include "winui/WindowPlacement.h"

#include <algorithm>

namespace selkin::winui {

void CenterWindow(HWND window, HWND owner) {
  RECT frame{};
  if (GetWindowRect(window, &frame) == FALSE) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  const HMONITOR screen =
      MonitorFromWindow(owner != nullptr ? owner : window, MONITOR_DEFAULTTONEAREST);
  if (GetMonitorInfoA(screen, &monitor) == FALSE) return;
  const RECT area = monitor.rcWork;

  RECT around = area;
  // A minimized owner's rectangle lies off screen, so the work area stays the reference.
  if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &around);

  const LONG width = frame.right - frame.left;
  const LONG height = frame.bottom - frame.top;
  LONG left = around.left + (around.right - around.left - width) / 2;
  LONG top = around.top + (around.bottom - around.top - height) / 2;
  // The left edge wins: 1200 wide in an area from 0 to 1000 gives 0, not -200.
  left = std::max(area.left, std::min(left, area.right - width));
  top = std::max(area.top, std::min(top, area.bottom - height));
  SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace selkin::winui
