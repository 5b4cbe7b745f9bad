// Game pads: up to four XInput controllers, played as the keys the game
// reads, with the Linux build's mapping.
//
// The d-pad and the left stick are the arrow keys, A and Start are Enter, B
// and Back are Esc. Each pad is a device of its own in the kit's keyboard
// and each of its buttons and stick directions a holder (see keyboard.h), so
// a key and a button for the same code are one key and the tap latch serves
// both. The stick follows the shared rule of stick.h.
//
// XInput sends no events: the pads are read once a frame. A pad plugged in
// plays from the next look at its empty slot; one pulled out lets go of
// everything it held.
#pragma once

#include <windows.h>
// clang-format off
#include <xinput.h>
// clang-format on

#include <array>
#include <cstdint>

#include "platform/core/keyboard.h"
#include "platform/core/stick.h"

namespace kit::win32 {

class Gamepads {
 public:
  // Reads every pad into the keyboard. nowMs is a millisecond clock.
  void Poll(Keyboard& keyboard, std::uint64_t nowMs);

 private:
  struct Pad {
    bool connected = false;
    DWORD packet = 0;  // XInput's count of changes, to skip a pad that did not change
    Stick stick;
  };

  void Apply(int slot, const XINPUT_GAMEPAD& state, Keyboard& keyboard);

  std::array<Pad, XUSER_MAX_COUNT> pads_{};
  std::uint64_t nextLookAtEmptySlotsMs_ = 0;
};

}  // namespace kit::win32
