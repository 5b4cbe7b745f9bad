// Game pads: every controller SDL knows, played as the keys the game reads.
//
// The d-pad and the left stick are the arrow keys, the south button (A,
// cross) and Start are Enter, the east button (B, circle) and Back are Esc.
// A pad's buttons press and release those keys in the kit's keyboard, each
// button as a holder of its own (see keyboard.h), so a key and a button for
// the same code are one key and the tap latch serves both. A pad plugged in
// at any time plays at once; a pad pulled out lets go of everything it held.
#pragma once

#include <SDL.h>

#include <map>
#include <memory>

#include "platform/core/keyboard.h"
#include "platform/core/stick.h"

namespace kit {

struct ControllerDeleter {
  void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
};
using ControllerHandle = std::unique_ptr<SDL_GameController, ControllerDeleter>;

// Which key a pad button stands for; a button not listed stands for none.
struct PadButtonKey {
  SDL_GameControllerButton button;
  int scanCode;
};
extern const PadButtonKey kPadButtonKeys[8];

// The pads open in a session. SDL's game controller subsystem must be
// started for them, and stay so until they are dropped.
class Gamepads {
 public:
  // Takes a controller event (a pad added or removed, a button, an axis)
  // into the keyboard; any other event is left alone.
  void Handle(const SDL_Event& event, Keyboard& keyboard);

 private:
  struct Pad {
    ControllerHandle controller;
    Stick stick;
  };

  void Add(int deviceIndex);
  void Move(SDL_JoystickID id, Pad& pad, const SDL_ControllerAxisEvent& event, Keyboard& keyboard);

  std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace kit
