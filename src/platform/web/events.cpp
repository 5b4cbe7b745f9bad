// The page's events: the web host's PumpEvents, Active, WaitForEvents and
// SendKey.
//
// Key events go into the core's keyboard by DirectInput scan code (looked
// up in the key table by KeyboardEvent.code when the page started). A page
// is never closed from within: the game runs as long as the page lives.
#include "platform/core/host.h"
#include "platform/core/key_table.h"
#include "platform/web/browser.h"
#include "platform/web/host_state.h"

namespace kit::web {
namespace {

// How long an inactive wait lasts at most before the core looks again.
constexpr int kInactiveWakeMs = 100;

void TakeKeyEvents(Keyboard& keyboard) {
  for (int event = browser::NextKeyEvent(); event != browser::kNoKeyEvent;
       event = browser::NextKeyEvent()) {
    if (event > 0) {
      keyboard.Press(event);
    } else if (event < 0) {
      keyboard.Release(-event);
    } else {
      keyboard.ReleaseAll();
    }
  }
}

}  // namespace
}  // namespace kit::web

namespace kit::host {

bool PumpEvents(Keyboard& keyboard) {
  web::TakeKeyEvents(keyboard);
  return true;
}

bool Active() {
  return browser::Active();
}

bool WaitForEvents(Keyboard& keyboard) {
  browser::WaitForEvent(web::kInactiveWakeMs);
  web::TakeKeyEvents(keyboard);
  return true;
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
