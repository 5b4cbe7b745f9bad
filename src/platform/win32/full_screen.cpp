// Borderless full screen on the window's monitor, and back.
//
// Full screen is the window itself without its frame, covering the monitor
// it is on: no change of the display's mode, so switching is instant and
// another window can still come in front. The picture is scaled to it as to
// any window (see show.cpp). When the monitor changes its size, or goes
// and leaves the window on another, the window covers the monitor it is on
// then. Back in the window, it takes its frame, place
// and size again, maximised if it was.
#include <windows.h>

#include "platform/win32/host_state.h"

namespace kit::win32 {
namespace {

// The monitor the window is on, or the nearest one if that one has gone.
bool MonitorArea(HWND window, RECT& area) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return false;
  }
  area = monitor.rcMonitor;
  return true;
}

void Cover(HWND window, const RECT& area, UINT flags) {
  SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left,
               area.bottom - area.top, flags | SWP_NOOWNERZORDER);
}

}  // namespace

void ToggleFullScreen(HostSession& host) {
  HWND window = host.window.handle;
  if (!host.fullScreenFrom) {
    WindowedPlacement from;
    from.placement.length = sizeof from.placement;
    RECT area{};
    if (!GetWindowPlacement(window, &from.placement) || !MonitorArea(window, area)) {
      return;  // the window stays as it is
    }
    from.style = GetWindowLongW(window, GWL_STYLE);
    SetWindowLongW(window, GWL_STYLE, (from.style & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
    Cover(window, area, SWP_FRAMECHANGED);
    host.fullScreenFrom = from;
    return;
  }
  SetWindowLongW(window, GWL_STYLE, host.fullScreenFrom->style);
  SetWindowPlacement(window, &host.fullScreenFrom->placement);
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  host.fullScreenFrom.reset();
}

void FollowTheScreen(HostSession& host) {
  RECT area{};
  RECT now{};
  HWND window = host.window.handle;
  if (host.fullScreenFrom && MonitorArea(window, area) && GetWindowRect(window, &now) &&
      !EqualRect(&area, &now)) {
    Cover(window, area, SWP_NOACTIVATE);
  }
}

}  // namespace kit::win32
