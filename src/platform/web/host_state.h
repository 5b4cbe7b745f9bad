// The web host's state: what Open makes and Close drops. The page's side
// (its canvas and listeners) lives in the browser (browser.h) and outlasts
// a session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/draw/picture.h"
#include "platform/web/gamepad.h"

namespace kit::web {

struct HostSession {
  // The picture, in the canvas's own byte order, so that the page's
  // putImageData takes it as it is. The memory never grows, so it stays put.
  std::vector<std::uint32_t> picture =
      std::vector<std::uint32_t>(static_cast<std::size_t>(kPictureWidthPx) * kPictureHeightPx);
  // The loop's clock, on the page's clock (ms): the start of the animation
  // frame the game's frame runs in, or the time its timer woke it; the time
  // Open ran until the first wait.
  double frameStartMs = 0;
  bool lastShowPut = true;   // the last frame changed the canvas
  Gamepads pads;             // read once a frame
  bool pausedShown = false;  // the page says the game is paused
  bool showWhole = true;     // nothing of this session is on the canvas yet
  // The frame's texts as the page was last told them (see TellTexts), and
  // the room to write the next frame's in.
  std::string textsTold;
  std::string texts;
};

// The open session; empty before Open and after Close.
std::optional<HostSession>& TheHost();

}  // namespace kit::web
