// Game pads through the Gamepad API, played as the keys the game reads,
// with the desktop's mapping: the d-pad and the left stick are the arrow
// keys, A (the bottom button) and Start are Enter, B (the right one) and
// Back are Esc.
//
// The browser reports pads by polling, not by events, so the pads are read
// once a frame, and each button and stick direction holds its key in the
// kit's keyboard or lets it go. Each pad is a device of its own
// there (keyboard.h), each input a holder, so a key and a button for the
// same code are one key and the tap latch serves both. A pad plugged in at
// any time plays at once; a pad pulled out lets go of everything it held.
// Only pads in the standard layout play: on others the browser does not
// know which button is which.
#pragma once

#include <array>
#include <optional>

#include "platform/core/keyboard.h"
#include "platform/core/stick.h"
#include "platform/web/browser.h"

namespace kit::web {

class Gamepads {
 public:
  // Reads every pad and brings the keyboard up to date with it.
  void Poll(Keyboard& keyboard);

 private:
  void Update(int device, Stick& stick, const browser::PadReading& reading, Keyboard& keyboard);

  // The stick of each pad there, by slot.
  std::array<std::optional<Stick>, browser::kPadSlots> sticks_;
};

}  // namespace kit::web
