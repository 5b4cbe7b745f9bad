#include "platform/sdl/gamepad.h"

#include <optional>

namespace kit::sdl {
namespace {

struct ButtonRow {
  SDL_GameControllerButton sdl;
  PadButton pad;
};

constexpr ButtonRow kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::kUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::kDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::kLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::kRight},
    {SDL_CONTROLLER_BUTTON_A, PadButton::kSouth},
    {SDL_CONTROLLER_BUTTON_B, PadButton::kEast},
    {SDL_CONTROLLER_BUTTON_START, PadButton::kStart},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::kBack},
};

// The pad's button that SDL's stands for; none for a button that does not
// play.
std::optional<PadButton> PadButtonOf(Uint8 button) {
  for (const ButtonRow& row : kButtons) {
    if (row.sdl == button) {
      return row.pad;
    }
  }
  return std::nullopt;
}

}  // namespace

void Gamepads::Handle(const SDL_Event& event, Keyboard& keyboard) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:  // also for each pad already there at the start
      Add(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (const auto found = pads_.find(event.cdevice.which); found != pads_.end()) {
        found->second.pad.Unplug(keyboard);
        pads_.erase(found);
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const auto found = pads_.find(event.cbutton.which); found != pads_.end()) {
        if (const std::optional<PadButton> button = PadButtonOf(event.cbutton.button)) {
          found->second.pad.SetButton(*button, event.type == SDL_CONTROLLERBUTTONDOWN, keyboard);
        }
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (const auto found = pads_.find(event.caxis.which); found != pads_.end()) {
        Pad& pad = found->second.pad;
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
          pad.MoveStickHorizontal(event.caxis.value, keyboard);
        } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
          pad.MoveStickVertical(event.caxis.value, keyboard);
        }
      }
      break;
    default:
      break;
  }
}

void Gamepads::Add(int deviceIndex) {
  ControllerHandle controller(SDL_GameControllerOpen(deviceIndex));
  if (!controller) {
    return;  // gone again already, or not a pad after all: nothing to play
  }
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller.get()));
  // A pad announced twice is open once; SDL counts each open.
  pads_.try_emplace(id, Open{std::move(controller), Pad(id)});
}

}  // namespace kit::sdl
