// Game pads: every controller SDL knows, each played as a kit pad (pad.h).
//
// SDL names a controller's buttons by their place on the pad, whatever the
// pad calls them: its A is the south button, its B the east one. A pad
// plugged in at any time plays at once; a pad pulled out lets go of
// everything it held.
#pragma once

#include <SDL.h>

#include <map>
#include <memory>

#include "platform/core/input/keyboard.h"
#include "platform/core/input/pad.h"

namespace kit::sdl {

struct ControllerDeleter {
  void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
};
using ControllerHandle = std::unique_ptr<SDL_GameController, ControllerDeleter>;

// The pads open in a session. SDL's game controller subsystem must be
// started for them, and stay so until they are dropped.
class Gamepads {
 public:
  // Takes a controller event (a pad added or removed, a button, an axis)
  // into the keyboard; any other event is left alone.
  void Handle(const SDL_Event& event, Keyboard& keyboard);

  // Whether any pad is open: SDL reads them only in its pump.
  bool AnyOpen() const { return !pads_.empty(); }

 private:
  struct Open {
    ControllerHandle controller;
    Pad pad;
  };

  void Add(int deviceIndex);

  std::map<SDL_JoystickID, Open> pads_;
};

}  // namespace kit::sdl
