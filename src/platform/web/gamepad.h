// Game pads through the Gamepad API, each played as a kit pad (pad.h).
//
// The browser reports pads by polling, not by events, so the pads are read
// once a frame and every button and the stick are told where they stand.
// Each pad is the device of its slot in navigator.getGamepads(). A pad
// plugged in at any time plays at once; a pad pulled out lets go of
// everything it held. Only pads in the standard layout play: on others the
// browser does not know which button is which.
#pragma once

#include <array>
#include <optional>

#include "platform/core/input/keyboard.h"
#include "platform/core/input/pad.h"
#include "platform/web/browser.h"

namespace kit::web {

class Gamepads {
 public:
  // Reads every pad and brings the keyboard up to date with it.
  void Poll(Keyboard& keyboard);

  // Whether a pad is open: only reading the pads sees what it does.
  bool AnyOpen() const;

 private:
  // The pad in each slot, while there is one.
  std::array<std::optional<Pad>, browser::kPadSlots> pads_;
};

}  // namespace kit::web
