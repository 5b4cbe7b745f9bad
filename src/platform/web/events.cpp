// The page's events: the web host's PumpEvents, Active, WaitForEvents and
// SendKey.
//
// Key and touch button events go into the core's keyboard by DirectInput
// scan code (looked up in the key table by KeyboardEvent.code when the page
// started), the pads' buttons and sticks too, read once a frame (see
// gamepad.h). While the game stands still because the page is hidden or
// lacks the keyboard, the page says it is paused. A page is never closed
// from within: the game runs as long as the page lives.
#include <algorithm>

#include "platform/core/host.h"
#include "platform/core/input/key_table.h"
#include "platform/web/browser.h"
#include "platform/web/host_state.h"

namespace kit::web {
namespace {

void TakeInputEvents(Keyboard& keyboard) {
  browser::InputEvent event;
  while (browser::NextInputEvent(event)) {
    const KeyHolder holder{event.device, event.input};
    switch (event.kind) {
      case browser::InputEvent::kPress:
        keyboard.Press(event.scanCode, holder);
        break;
      case browser::InputEvent::kRelease:
        keyboard.Release(event.scanCode, holder);
        break;
      case browser::InputEvent::kReleaseDevice:
        keyboard.ReleaseDevice(event.device);
        break;
    }
  }
}

}  // namespace
}  // namespace kit::web

namespace kit::host {

bool PumpEvents(Keyboard& keyboard) {
  web::TakeInputEvents(keyboard);
  web::TheHost()->pads.Poll(keyboard);
  return true;
}

bool Active() {
  return browser::Active();
}

// The page watches for everything itself, so the wait has no end of its own
// unless a pad is open, which only the pads' reading sees. A still screen
// asks for no animation frame meanwhile.
bool WaitForEvents(Keyboard& keyboard) {
  web::HostSession& host = *web::TheHost();
  if (!browser::Active() && !host.pausedShown) {
    browser::ShowPaused(true);
    host.pausedShown = true;
  }
  browser::WaitForEvent(host.pads.AnyOpen() ? kInactiveWakeMs : browser::kNoTimeout);
  host.frameStartMs = std::max(host.frameStartMs, browser::NowMs());
  web::TakeInputEvents(keyboard);
  if (browser::Active()) {
    host.pads.Poll(keyboard);  // a pad that woke the wait plays from now on
    if (host.pausedShown) {
      browser::ShowPaused(false);
      host.pausedShown = false;
    }
  }
  return true;
}

bool InputWakesTheWait() {
  return !web::TheHost()->pads.AnyOpen();
}

bool SendKey(int scanCode, bool down) {
  const std::string_view webCode = WebCodeOf(scanCode);
  if (webCode.empty()) {
    return false;
  }
  browser::DispatchKey(webCode, down);
  return true;
}

}  // namespace kit::host
