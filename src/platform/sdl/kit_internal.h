// What the SDL kit shows its own entry point and its tests, beyond the kit
// header.
#pragma once

#include <string>

#include "platform/sdl/font_lookup.h"

struct SDL_Renderer;
struct SDL_Window;

namespace kit {

// Prints one line naming a failure, "minigame: " and the cause, on stderr and
// remembers that the run failed.
void ReportFailure(const std::string& cause);

// The process exit status the run has earned: 1 once a failure was reported
// (the kit could not start, or drawing or presenting failed), else 0. Closing
// the window and refusing a second instance are not failures.
int ExitStatus();

// The open window and its renderer; null before DxLib_Init.
SDL_Window* Window();
SDL_Renderer* Renderer();

// The font face in use; an empty file name before DxLib_Init.
FontFace Font();

}  // namespace kit
