// Showing the picture: the web host's Canvas, MustShowWhole and Show. The page scales the canvas
// itself (index.html), so a frame's damage is put on it at its own size, and a frame without damage
// puts nothing.
#include "platform/core/host.h"
#include "platform/web/browser.h"
#include "platform/web/host_state.h"

namespace kit::host {

Picture Canvas() {
  return Picture{web::TheHost()->picture.data(), kPictureWidthPx, kRgbaBytes};
}

bool MustShowWhole() {
  web::HostSession& host = *web::TheHost();
  const bool whole = host.showWhole || browser::CanvasWasRestored();
  host.showWhole = false;
  return whole;
}

bool Show(std::span<const PixelRect> damage) {
  web::HostSession& host = *web::TheHost();
  browser::Show(host.picture.data(), damage);
  host.lastShowPut = !damage.empty();
  return true;
}

// The browser gives animation frames at the display's rate, whatever it is;
// the frame pacer picks the ones due (see clock.cpp).
bool VsyncIsTheClock() {
  return false;
}

}  // namespace kit::host
