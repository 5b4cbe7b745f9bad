// Borderless full screen on the window's monitor, and back.
//
// Full screen is the window itself without its frame, covering the monitor
// it is on: no change of the display's mode, so switching is instant and
// another window can still come in front. The picture is scaled to it as to
// any window (see show.cpp). Back in the window, it takes its frame, place
// and size again, maximised if it was.
#include <windows.h>

#include "platform/win32/host_state.h"

namespace kit::win32 {

void ToggleFullScreen(HostSession& host) {
  HWND window = host.window.handle;
  if (!host.fullScreenFrom) {
    WindowedPlacement from;
    from.placement.length = sizeof from.placement;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetWindowPlacement(window, &from.placement) ||
        !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
      return;  // the window stays as it is
    }
    from.style = GetWindowLongW(window, GWL_STYLE);
    SetWindowLongW(window, GWL_STYLE, (from.style & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    host.fullScreenFrom = from;
    return;
  }
  SetWindowLongW(window, GWL_STYLE, host.fullScreenFrom->style);
  SetWindowPlacement(window, &host.fullScreenFrom->placement);
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  host.fullScreenFrom.reset();
}

}  // namespace kit::win32
