// What the SDL kit shows its own entry point and its tests, beyond the kit
// header.
#pragma once

#include <string>

struct SDL_Renderer;

namespace kit {

// Prints one line naming a failure, "minigame: " and the cause, on stderr and
// remembers that the run failed.
void ReportFailure(const std::string& cause);

// The process exit status the run has earned: 1 once a failure was reported
// (the kit could not start, or drawing or presenting failed), else 0. Closing
// the window and refusing a second instance are not failures.
int ExitStatus();

// The renderer of the open window; null before DxLib_Init.
SDL_Renderer* Renderer();

// The file of the font face in use; empty before DxLib_Init.
std::string FontFile();

}  // namespace kit
