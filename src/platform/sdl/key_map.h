// From SDL's physical key codes to the DirectInput scan codes the kit reports.
#pragma once

#include <SDL_scancode.h>

namespace kit {

// The DirectInput scan code of a physical key, 1..255; 0 for a key that has
// none (it is then not reported).
int DirectInputCode(SDL_Scancode key);

// The physical key of a DirectInput scan code; SDL_SCANCODE_UNKNOWN for a
// code no key has.
SDL_Scancode ScancodeOf(int directInputCode);

}  // namespace kit
