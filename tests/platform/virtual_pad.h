// A game pad of the test's own: SDL's virtual joystick, of the game
// controller type, which SDL maps as a standard pad (A south, B east, the
// d-pad, the left stick on axes 0 and 1).
//
// SDL drops a pad's presses while none of its windows has the keyboard, and
// the dummy and offscreen drivers never give a window the keyboard: tests
// that use a pad allow its events in the background (AllowPadsWithoutFocus)
// before the kit starts.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <SDL.h>

inline void AllowPadsWithoutFocus() {
  setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
}

class VirtualPad {
 public:
  // Plugs the pad in; SDL's game controller subsystem must be running (the
  // kit starts it). The kit sees it at its next ProcessMessage.
  VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    joystick_ = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    EXPECT_NE(joystick_, nullptr) << SDL_GetError();
    EXPECT_TRUE(index >= 0 && SDL_IsGameController(index));
  }
  ~VirtualPad() { Unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  // What the pad reports at the next update of SDL's joysticks.
  void Button(SDL_GameControllerButton button, bool down) {
    if (joystick_ != nullptr) {
      EXPECT_EQ(SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0), 0);
    }
  }
  void Axis(SDL_GameControllerAxis axis, int value) {
    if (joystick_ != nullptr) {
      EXPECT_EQ(SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value)), 0);
    }
  }

  // Pulls the pad out, whatever it holds.
  void Unplug() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) {
      joystick_ = nullptr;  // gone with SDL
    }
    if (joystick_ == nullptr) {
      return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) {
        EXPECT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
        break;
      }
    }
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
};
