#include "platform/sdl/gamepad.h"

#include "platform/game_kit.h"

namespace kit {
namespace {

// A stick direction holds its key as an input of the pad's own, numbered
// after every button's.
constexpr int kStickLeftInput = SDL_CONTROLLER_BUTTON_MAX;
constexpr int kStickRightInput = kStickLeftInput + 1;
constexpr int kStickUpInput = kStickLeftInput + 2;
constexpr int kStickDownInput = kStickLeftInput + 3;

struct StickKey {
  int input;
  int scanCode;
  // Whether the directions press this one.
  bool (*pressed)(StickDirections);
};

const StickKey kStickKeys[] = {
    {kStickLeftInput, kScanLeft, [](StickDirections d) { return d.horizontal < 0; }},
    {kStickRightInput, kScanRight, [](StickDirections d) { return d.horizontal > 0; }},
    {kStickUpInput, kScanUp, [](StickDirections d) { return d.vertical < 0; }},
    {kStickDownInput, kScanDown, [](StickDirections d) { return d.vertical > 0; }},
};

int KeyOf(Uint8 button) {
  for (const PadButtonKey& key : kPadButtonKeys) {
    if (key.button == button) {
      return key.scanCode;
    }
  }
  return 0;
}

}  // namespace

const PadButtonKey kPadButtonKeys[8] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kScanUp},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kScanDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kScanLeft}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kScanRight},
    {SDL_CONTROLLER_BUTTON_A, kScanReturn},       {SDL_CONTROLLER_BUTTON_START, kScanReturn},
    {SDL_CONTROLLER_BUTTON_B, kScanEscape},       {SDL_CONTROLLER_BUTTON_BACK, kScanEscape},
};

void Gamepads::Handle(const SDL_Event& event, Keyboard& keyboard) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:  // also for each pad already there at the start
      Add(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      keyboard.ReleaseDevice(event.cdevice.which);
      pads_.erase(event.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (pads_.count(event.cbutton.which) != 0) {
        const KeyHolder holder{event.cbutton.which, event.cbutton.button};
        const int code = KeyOf(event.cbutton.button);
        if (event.type == SDL_CONTROLLERBUTTONDOWN) {
          keyboard.Press(code, holder);
        } else {
          keyboard.Release(code, holder);
        }
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (const auto found = pads_.find(event.caxis.which); found != pads_.end()) {
        Move(found->first, found->second, event.caxis, keyboard);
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
  pads_.try_emplace(id, Pad{std::move(controller), Stick{}});
}

void Gamepads::Move(SDL_JoystickID id, Pad& pad, const SDL_ControllerAxisEvent& event,
                    Keyboard& keyboard) {
  if (event.axis == SDL_CONTROLLER_AXIS_LEFTX) {
    pad.stick.MoveHorizontal(event.value);
  } else if (event.axis == SDL_CONTROLLER_AXIS_LEFTY) {
    pad.stick.MoveVertical(event.value);
  } else {
    return;
  }
  const StickDirections directions = pad.stick.Directions();
  for (const StickKey& key : kStickKeys) {
    const KeyHolder holder{id, key.input};
    if (key.pressed(directions)) {
      keyboard.Press(key.scanCode, holder);
    } else {
      keyboard.Release(key.scanCode, holder);
    }
  }
}

}  // namespace kit
