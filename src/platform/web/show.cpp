// Showing the picture: the web host's Canvas and Show. The page scales the
// canvas itself (index.html), so a frame is put on it at its own size.
#include "platform/core/host.h"
#include "platform/web/browser.h"
#include "platform/web/host_state.h"

namespace kit::host {

Picture Canvas() {
  return Picture{web::TheHost()->picture.data(), kPictureWidthPx, kRgbaBytes};
}

bool Show() {
  browser::Show(web::TheHost()->picture.data());
  return true;
}

// The browser gives animation frames at the display's rate, whatever it is;
// the frame pacer picks the ones due (see clock.cpp).
bool VsyncIsTheClock() {
  return false;
}

}  // namespace kit::host
