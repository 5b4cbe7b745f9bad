// Showing the picture: the web host's Canvas, MustShowWhole and Show. The page scales the canvas
// itself (index.html), so a frame's damage is put on it at its own size, and a frame without damage
// puts nothing. The page is told the frame's texts whenever they change, for what it says to
// assistive technology (announce.js).
#include <string>

#include "platform/core/for_hosts.h"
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

namespace {

// One line a text: its place, the game's own text and what was drawn,
// joined by tabs. A frame that draws no text shows the last one's picture
// again, and says nothing new.
void TellTexts(web::HostSession& host, std::span<const DrawnText> texts) {
  if (texts.empty()) {
    return;
  }
  host.texts.clear();
  for (const DrawnText& text : texts) {
    host.texts.append(std::to_string(text.x))
        .append("\t")
        .append(std::to_string(text.y))
        .append("\t")
        .append(text.original)
        .append("\t")
        .append(text.shown)
        .append("\n");
  }
  if (host.texts != host.textsTold) {
    host.textsTold.swap(host.texts);
    browser::TellTexts(host.textsTold);
  }
}

}  // namespace

Shown Show(const Frame& frame) {
  web::HostSession& host = *web::TheHost();
  browser::Show(host.picture.data(), frame.damage);
  host.lastShowPut = !frame.damage.empty();
  TellTexts(host, frame.texts);
  return Shown::Yes;
}

// The browser gives animation frames at the display's rate, whatever it is;
// the frame pacer picks the ones due (see clock.cpp).
bool VsyncIsTheClock() {
  return false;
}

}  // namespace kit::host
