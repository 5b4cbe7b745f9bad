// A game pad played as the keys the game reads, the same on every platform.
//
// The d-pad and the left stick are the arrow keys, the south button (A,
// cross) and Start are Enter, the east button (B, circle) and Back are Esc;
// nothing else on a pad plays. Each pad is a device of its own in the kit's
// keyboard and each of its buttons and stick directions a holder (see
// keyboard.h), so a key and a button for the same code are one key and the
// tap latch serves both. The stick follows the rule of stick.h.
//
// A host keeps a Pad for each pad plugged in and tells it what its
// platform's buttons and axes do, in the terms below; a pad pulled out lets
// go of everything it held.
#pragma once

#include "platform/core/input/keyboard.h"
#include "platform/core/input/stick.h"

namespace kit {

// The buttons of a pad that play, by their place on it.
enum class PadButton { kUp, kDown, kLeft, kRight, kSouth, kEast, kStart, kBack };
inline constexpr int kPadButtonCount = 8;

class Pad {
 public:
  // device: the pad's id in the keyboard, 0 or more, one per pad plugged in.
  explicit Pad(int device) : device_(device) {}

  // A button down or up holds or lets go of its key. Telling a button where
  // it stands already changes nothing, so a host that reads its pads whole
  // may tell every button every time.
  void SetButton(PadButton button, bool down, Keyboard& keyboard) const;

  // The left stick's axes, in stick units (stick.h): each holds or lets go
  // of the keys of its two directions. Told again, they change nothing.
  void MoveStickHorizontal(int units, Keyboard& keyboard);
  void MoveStickVertical(int units, Keyboard& keyboard);

  // Lets go of every key the pad holds, as when it is pulled out.
  void Unplug(Keyboard& keyboard) const { keyboard.ReleaseDevice(device_); }

 private:
  // Holds the key as the pad's input, or lets go of it.
  void Hold(int input, int scanCode, bool down, Keyboard& keyboard) const;

  int device_;
  Stick stick_;
};

}  // namespace kit
